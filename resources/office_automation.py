# Office automation over LibreOffice's UNO bridge, run by /usr/bin/python3.
#
# Reads ORVI_KIND ("word", "excel", "ppt", "mergeword", "mergeexcel"), ORVI_IN (the inputs joined
# with "|"), ORVI_OUT (the output path) and ORVI_PIDFILE. Starts a headless soffice of its own with
# a private profile, so that jobs run side by side and never touch an office instance the user has
# open, and writes that soffice's pid to ORVI_PIDFILE: the program kills exactly that process group
# when the job times out.
#
# Everything the office writes stays in a folder of this job's own (ORVI_PIDFILE + ".d": the
# profile, the office's temporary files, links to the inputs, the result), which the program
# removes once the script has ended. The office sees the inputs only through links with plain
# names there, so any file name, in any encoding, opens, and no lock file of the office ever lands
# beside the user's files; the result is copied to ORVI_OUT at the end.
#
# Any failure ends the script with exit code 1 and one line on standard error; a failure to write
# ORVI_OUT itself ends it with exit code 3 and the system's message. When the program that started
# the script goes away, the script ends its office and removes its folder.

import os
import secrets
import shutil
import signal
import subprocess
import sys
import threading
import time

WRITE_FAILED = 3


def shown(path):
    # A file name for messages: bytes that are not UTF-8 become U+FFFD.
    return os.fsencode(os.path.basename(path)).decode("utf-8", "replace")


def fail(message, code=1):
    sys.stderr.write(" ".join(str(message).split()) + "\n")
    sys.stderr.flush()
    sys.exit(code)


def group_members():
    # The other processes of this script's process group (the office and its launcher).
    group = os.getpgrp()
    members = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        try:
            with open("/proc/%s/stat" % name, "rb") as f:
                fields = f.read().rsplit(b")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if len(fields) > 2 and int(fields[2]) == group and fields[0] != b"Z":
            members.append(int(name))
    return members


def watch_parent(parent, cleanup):
    # The program waits for the script; once it is gone (killed, crashed), nobody will: the office
    # is ended and the job's folder removed here. The script leads its own process group.
    while os.getppid() == parent:
        time.sleep(0.2)
    if os.getpgrp() == os.getpid():
        deadline = time.monotonic() + 5
        while True:
            members = group_members()
            if not members or time.monotonic() > deadline:
                break
            for pid in members:
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
            time.sleep(0.05)
    cleanup()
    os._exit(1)


PIDFILE = os.environ.get("ORVI_PIDFILE", "")
WORK = PIDFILE + ".d" if PIDFILE else ""


def remove_work():
    if WORK:
        shutil.rmtree(WORK, ignore_errors=True)
    # The output the program created for the job, when nothing was written into it yet.
    out = os.environ.get("ORVI_OUT", "")
    try:
        if out and os.path.isfile(out) and not os.path.islink(out) and os.path.getsize(out) == 0:
            os.unlink(out)
    except OSError:
        pass
    if PIDFILE:
        try:
            os.unlink(PIDFILE)
        except OSError:
            pass


PARENT = os.getppid()
threading.Thread(target=watch_parent, args=(PARENT, remove_work), daemon=True).start()


try:
    import uno
    from com.sun.star.beans import PropertyValue
    from com.sun.star.connection import NoConnectException
except ImportError:
    fail("Thiếu python3-uno của LibreOffice")

# Import filters by extension: naming the filter makes a damaged file fail at once instead of
# being imported as garbage text.
IMPORT_FILTERS = {
    "doc": "MS Word 97",
    "docx": "MS Word 2007 XML",
    "docm": "MS Word 2007 XML",
    "rtf": "Rich Text Format",
    "odt": "writer8",
    "xls": "MS Excel 97",
    "xlsx": "Calc MS Excel 2007 XML",
    "xlsm": "Calc MS Excel 2007 XML",
    "csv": "Text - txt - csv (StarCalc)",
    "ods": "calc8",
    "ppt": "MS PowerPoint 97",
    "pptx": "Impress MS PowerPoint 2007 XML",
    "pptm": "Impress MS PowerPoint 2007 XML",
    "odp": "impress8",
}

PDF_EXPORT = {"word": "writer_pdf_Export", "excel": "calc_pdf_Export", "ppt": "impress_pdf_Export"}
KIND_EXTENSIONS = {
    "word": ("doc", "docx", "docm", "rtf", "odt"),
    "mergeword": ("doc", "docx", "docm", "rtf", "odt"),
    "excel": ("xls", "xlsx", "xlsm", "csv", "ods"),
    "mergeexcel": ("xls", "xlsx", "xlsm", "csv", "ods"),
    "ppt": ("ppt", "pptx", "pptm", "odp"),
}

CONNECT_LIMIT_SECONDS = 90


def props(**values):
    result = []
    for name, value in values.items():
        p = PropertyValue()
        p.Name = name
        p.Value = value
        result.append(p)
    return tuple(result)


def soffice_program():
    # Tests point this at a stand-in office.
    forced = os.environ.get("ORVI_SOFFICE_FOR_TESTING")
    if forced:
        return forced
    found = shutil.which("soffice")
    if found:
        return found
    default = "/usr/lib/libreoffice/program/soffice"
    if os.access(default, os.X_OK):
        return default
    fail("Không tìm thấy LibreOffice (soffice)")


class Office:
    def __init__(self, pidfile):
        self.profile = os.path.join(WORK, "profile")
        os.makedirs(self.profile, mode=0o700)
        temp = os.path.join(WORK, "tmp")
        os.makedirs(temp, mode=0o700)
        env = dict(os.environ)
        # The office's own temporary files (its lu*.tmp folders) go to the job's folder too.
        env["TMPDIR"] = temp
        self.pipe = "orvi_office_%d_%s" % (os.getpid(), secrets.token_hex(8))
        args = [
            soffice_program(),
            "-env:UserInstallation=" + uno.systemPathToFileUrl(self.profile),
            "--headless",
            "--invisible",
            "--norestore",
            "--nologo",
            "--nodefault",
            "--nolockcheck",
            "--accept=pipe,name=%s;urp;" % self.pipe,
        ]
        # The office stays in the script's process group, which the program kills whole on a
        # timeout; the pid file names it as well.
        self.process = subprocess.Popen(
            args,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            env=env,
        )
        self.desktop = None
        try:
            # The program removed any old pid file before starting the script: a file that
            # appears in between is not ours to write through.
            fd = os.open(pidfile, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o600)
            with os.fdopen(fd, "w") as f:
                f.write(str(self.process.pid))
        except BaseException:
            self.close()
            raise

    def connect(self):
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        url = "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe
        deadline = time.monotonic() + CONNECT_LIMIT_SECONDS
        while True:
            try:
                context = resolver.resolve(url)
                break
            except NoConnectException:
                code = self.process.poll()
                if code is not None:
                    fail("LibreOffice dừng khi khởi động (mã %d)" % code)
                if time.monotonic() > deadline:
                    fail("LibreOffice không sẵn sàng sau %d giây" % CONNECT_LIMIT_SECONDS)
                time.sleep(0.1)
        self.desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
        return self.desktop

    def close(self):
        asked = False
        if self.desktop is not None:
            try:
                self.desktop.terminate()
                asked = True
            except Exception:
                pass
        try:
            self.process.wait(timeout=20 if asked else 0.1)
        except subprocess.TimeoutExpired:
            pass
        # The launcher ends the office it forked on SIGTERM (SIGKILL would orphan it).
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def extension_of(path):
    name = os.path.basename(path)
    return name.rsplit(".", 1)[1].lower() if "." in name else ""


def file_url(path):
    # Only paths inside the job's folder, with plain ASCII names, become URLs.
    return uno.systemPathToFileUrl(os.path.abspath(path))


class Inputs:
    """The inputs as the office sees them: links with plain names in the job's folder."""

    def __init__(self, paths):
        folder = os.path.join(WORK, "in")
        os.makedirs(folder, mode=0o700)
        self.links = {}
        for i, path in enumerate(paths):
            link = os.path.join(folder, "%d.%s" % (i, extension_of(path) or "bin"))
            os.symlink(os.path.abspath(path), link)
            self.links[path] = link

    def url(self, path):
        return file_url(self.links[path])


def load(desktop, kind, inputs, path):
    ext = extension_of(path)
    if ext not in KIND_EXTENSIONS[kind]:
        fail("Không mở được %s: không phải loại file phù hợp" % shown(path))
    if not os.path.isfile(path):
        fail("Không tìm thấy file %s" % shown(path))
    # ReadOnly: a file another office instance has open loads anyway and stays untouched.
    doc = desktop.loadComponentFromURL(
        inputs.url(path), "_blank", 0, props(Hidden=True, ReadOnly=True, FilterName=IMPORT_FILTERS[ext])
    )
    if doc is None:
        fail("Không mở được %s: file hỏng hoặc không đọc được" % shown(path))
    return doc


def store(doc, out, filter_name):
    # Into the job's folder first: the office's lock file and partial writes stay there.
    result = os.path.join(WORK, "result." + (extension_of(out) or "bin"))
    doc.storeToURL(file_url(result), props(FilterName=filter_name, Overwrite=True))
    return result


def deliver(result, out):
    # The program has created ORVI_OUT empty; a failure to fill it (a full disk) is reported as the
    # system's message, with the file left for the program to remove.
    try:
        with open(result, "rb") as source, open(out, "r+b") as target:
            target.truncate(0)
            shutil.copyfileobj(source, target, 1 << 20)
            target.flush()
            os.fsync(target.fileno())
    except OSError as e:
        fail(e.strerror or str(e), WRITE_FAILED)


def to_pdf(desktop, kind, inputs, paths, out):
    doc = load(desktop, kind, inputs, paths[0])
    try:
        return store(doc, out, PDF_EXPORT[kind])
    finally:
        doc.close(True)


def top_level_elements(doc):
    elements = []
    enum = doc.getText().createEnumeration()
    while enum.hasMoreElements():
        elements.append(enum.nextElement())
    return elements


def is_paragraph(element):
    return element.supportsService("com.sun.star.text.Paragraph")


def is_empty_paragraph(element):
    return is_paragraph(element) and element.getString() == ""


def merge_word(desktop, inputs, paths, out):
    from com.sun.star.style.BreakType import PAGE_BEFORE

    # The first input is the base (starting from a blank document and deleting its empty
    # paragraph can delete a table the first input starts with). Each further file goes to the end
    # behind a page break: its first paragraph or table starts the new page.
    base = load(desktop, "mergeword", inputs, paths[0])
    try:
        text = base.getText()
        for path in paths[1:]:
            alone = load(desktop, "mergeword", inputs, path)  # checks the file before it is inserted
            count = len(top_level_elements(alone))
            alone.close(True)
            # A fresh empty paragraph at the very end to insert into: after a closing table the
            # document's end lies inside the table's last cell.
            last = top_level_elements(base)[-1]
            if is_paragraph(last):
                cursor = text.createTextCursor()
                cursor.gotoEnd(False)
                text.insertControlCharacter(cursor, 0, False)  # PARAGRAPH_BREAK
            else:
                paragraph = base.createInstance("com.sun.star.text.Paragraph")
                text.insertTextContentAfter(paragraph, last)
                # A reference held to the new paragraph keeps a stale wrapper in the enumeration.
                del paragraph
            anchor = len(top_level_elements(base)) - 1
            cursor = text.createTextCursor()
            cursor.gotoEnd(False)
            cursor.insertDocumentFromURL(inputs.url(path), ())
            elements = top_level_elements(base)
            if len(elements) <= anchor + 1 or not is_empty_paragraph(elements[anchor]):
                fail("Không chèn được %s" % shown(path))
            # The insertion lands after the anchor paragraph and leaves empty ones behind itself:
            # the break goes on the file's own first element, and nothing but the file is kept.
            elements[anchor + 1].BreakType = PAGE_BEFORE
            elements[anchor].dispose()
            for extra in elements[anchor + 1 + count:]:
                if is_empty_paragraph(extra):
                    extra.dispose()
        return store(base, out, "MS Word 2007 XML")
    finally:
        base.close(True)


SHEET_NAME_LIMIT = 31


def utf16_length(name):
    return len(name.encode("utf-16-le")) // 2


def cut_to_utf16(name, units):
    while utf16_length(name) > units:
        name = name[:-1]
    return name


def excel_copy_name(name, taken):
    """The name Excel gives a copied sheet: its own when free, else "Base (n)" with the first free
    n from 2 (a name already ending in " (k)" counts from that base), the base cut so that the
    whole stays within 31 characters. Excel compares sheet names without regard to case."""
    if name.casefold() not in taken:
        return name
    base = name
    if base.endswith(")") and " (" in base:
        head, number = base[:-1].rsplit(" (", 1)
        if number.isdigit() and head:
            base = head
    n = 2
    while True:
        suffix = " (%d)" % n
        candidate = cut_to_utf16(base, SHEET_NAME_LIMIT - utf16_length(suffix)) + suffix
        if candidate.casefold() not in taken:
            return candidate
        n += 1


def copy_default_cell_style(source, book):
    # The new workbook's default cell style is the office's own (Liberation Sans 10); Excel's is the
    # first workbook's. Cells without a style of their own and the default column widths follow it.
    source_default = source.getStyleFamilies().getByName("CellStyles").getByName("Default")
    book_default = book.getStyleFamilies().getByName("CellStyles").getByName("Default")
    for prop in source_default.getPropertySetInfo().getProperties():
        if prop.Attributes & 16:  # READONLY
            continue
        try:
            book_default.setPropertyValue(prop.Name, source_default.getPropertyValue(prop.Name))
        except Exception:
            pass


def merge_excel(desktop, inputs, paths, out):
    book = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, props(Hidden=True))
    try:
        sheets = book.getSheets()
        blank = sheets.getByIndex(0)
        blank.setName("orvi-blank-" + secrets.token_hex(4))
        blank_name = blank.getName()
        taken = set()
        for i, path in enumerate(paths):
            source = load(desktop, "mergeexcel", inputs, path)
            try:
                if i == 0:
                    copy_default_cell_style(source, book)
                for name in source.getSheets().getElementNames():
                    # Appending at the end: importing before the blank sheet is unstable.
                    at = sheets.importSheet(source, name, sheets.getCount())
                    wanted = excel_copy_name(name, taken)
                    sheet = sheets.getByIndex(at)
                    if sheet.getName() != wanted:
                        sheet.setName(wanted)
                    taken.add(wanted.casefold())
            finally:
                source.close(True)
        sheets.removeByName(blank_name)
        return store(book, out, "Calc MS Excel 2007 XML")
    finally:
        book.close(True)


def main():
    kind = os.environ.get("ORVI_KIND", "")
    out = os.environ.get("ORVI_OUT", "")
    paths = [p for p in os.environ.get("ORVI_IN", "").split("|") if p]
    if kind not in KIND_EXTENSIONS:
        fail("Loại việc không hợp lệ: %s" % kind)
    if not paths or not out or not PIDFILE:
        fail("Thiếu file vào hoặc file ra")
    office = None
    result = None
    try:
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK, mode=0o700)
        inputs = Inputs(paths)
        office = Office(PIDFILE)
        desktop = office.connect()
        if kind in PDF_EXPORT:
            result = to_pdf(desktop, kind, inputs, paths, out)
        elif kind == "mergeword":
            result = merge_word(desktop, inputs, paths, out)
        else:
            result = merge_excel(desktop, inputs, paths, out)
    except SystemExit:
        raise
    except Exception as e:
        message = getattr(e, "Message", "") or str(e) or type(e).__name__
        fail("LibreOffice: %s" % message)
    finally:
        if office is not None:
            office.close()
    deliver(result, out)


try:
    main()
finally:
    # The watch may have ended the office under the script's feet: whichever of the two ends
    # the script first cleans up.
    if os.getppid() != PARENT:
        remove_work()
