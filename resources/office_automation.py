# Office automation over LibreOffice's UNO bridge, run by /usr/bin/python3.
#
# Reads ORVI_KIND ("word", "excel", "ppt", "mergeword", "mergeexcel"), ORVI_IN (the inputs joined
# with "|"), ORVI_OUT (the output path) and ORVI_PIDFILE. Starts a headless soffice of its own with
# a private profile (ORVI_PIDFILE + ".profile"), so that jobs run side by side and never touch an
# office instance the user has open, and writes that soffice's pid to ORVI_PIDFILE: the program
# kills exactly that process group when the job times out. Any failure ends the script with exit
# code 1 and one line on standard error.

import os
import secrets
import shutil
import subprocess
import sys
import time


def fail(message):
    sys.stderr.write(" ".join(str(message).split()) + "\n")
    sys.stderr.flush()
    sys.exit(1)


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
        self.profile = pidfile + ".profile"
        shutil.rmtree(self.profile, ignore_errors=True)
        os.makedirs(self.profile, mode=0o700)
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
        shutil.rmtree(self.profile, ignore_errors=True)


def extension_of(path):
    name = os.path.basename(path)
    return name.rsplit(".", 1)[1].lower() if "." in name else ""


def file_url(path):
    return uno.systemPathToFileUrl(os.path.abspath(path))


def load(desktop, kind, path):
    ext = extension_of(path)
    if ext not in KIND_EXTENSIONS[kind]:
        fail("Không mở được %s: không phải loại file phù hợp" % os.path.basename(path))
    if not os.path.isfile(path):
        fail("Không tìm thấy file %s" % os.path.basename(path))
    # ReadOnly: a file another office instance has open loads anyway and stays untouched.
    doc = desktop.loadComponentFromURL(
        file_url(path), "_blank", 0, props(Hidden=True, ReadOnly=True, FilterName=IMPORT_FILTERS[ext])
    )
    if doc is None:
        fail("Không mở được %s: file hỏng hoặc không đọc được" % os.path.basename(path))
    return doc


def store(doc, out, filter_name):
    doc.storeToURL(file_url(out), props(FilterName=filter_name, Overwrite=True))


def to_pdf(desktop, kind, inputs, out):
    doc = load(desktop, kind, inputs[0])
    try:
        store(doc, out, PDF_EXPORT[kind])
    finally:
        doc.close(True)


def top_level_elements(doc):
    elements = []
    enum = doc.getText().createEnumeration()
    while enum.hasMoreElements():
        elements.append(enum.nextElement())
    return elements


def is_empty_paragraph(element):
    return element.supportsService("com.sun.star.text.Paragraph") and element.getString() == ""


def merge_word(desktop, inputs, out):
    from com.sun.star.style.BreakType import PAGE_BEFORE

    # The first input is the base (starting from a blank document and deleting its empty
    # paragraph can delete a table the first input starts with).
    base = load(desktop, "mergeword", inputs[0])
    try:
        text = base.getText()
        for path in inputs[1:]:
            load(desktop, "mergeword", path).close(True)  # checks the file before it is inserted
            before = len(top_level_elements(base))
            cursor = text.createTextCursor()
            cursor.gotoEnd(False)
            text.insertControlCharacter(cursor, 0, False)  # PARAGRAPH_BREAK: a paragraph of its own
            cursor.gotoEnd(False)
            cursor.insertDocumentFromURL(file_url(path), ())
            elements = top_level_elements(base)
            # The inserted document leaves an empty paragraph after itself.
            if len(elements) > before + 1 and is_empty_paragraph(elements[-1]):
                elements[-1].dispose()
                elements = elements[:-1]
            if len(elements) <= before:
                fail("Không chèn được %s" % os.path.basename(path))
            first = elements[before]
            first.BreakType = PAGE_BEFORE
        store(base, out, "MS Word 2007 XML")
    finally:
        base.close(True)


def merge_excel(desktop, inputs, out):
    book = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, props(Hidden=True))
    try:
        sheets = book.getSheets()
        blank = sheets.getByIndex(0)
        blank.setName("orvi-blank-" + secrets.token_hex(4))
        blank_name = blank.getName()
        for path in inputs:
            source = load(desktop, "mergeexcel", path)
            try:
                names = source.getSheets().getElementNames()
                for name in names:
                    # Appending at the end: importing before the blank sheet is unstable.
                    book.getSheets().importSheet(source, name, book.getSheets().getCount())
            finally:
                source.close(True)
        book.getSheets().removeByName(blank_name)
        store(book, out, "Calc MS Excel 2007 XML")
    finally:
        book.close(True)


def main():
    kind = os.environ.get("ORVI_KIND", "")
    out = os.environ.get("ORVI_OUT", "")
    inputs = [p for p in os.environ.get("ORVI_IN", "").split("|") if p]
    pidfile = os.environ.get("ORVI_PIDFILE", "")
    if kind not in KIND_EXTENSIONS:
        fail("Loại việc không hợp lệ: %s" % kind)
    if not inputs or not out or not pidfile:
        fail("Thiếu file vào hoặc file ra")
    office = None
    try:
        office = Office(pidfile)
        desktop = office.connect()
        if kind in PDF_EXPORT:
            to_pdf(desktop, kind, inputs, out)
        elif kind == "mergeword":
            merge_word(desktop, inputs, out)
        else:
            merge_excel(desktop, inputs, out)
    except SystemExit:
        raise
    except Exception as e:
        message = getattr(e, "Message", "") or str(e) or type(e).__name__
        fail("LibreOffice: %s" % message)
    finally:
        if office is not None:
            office.close()


main()
