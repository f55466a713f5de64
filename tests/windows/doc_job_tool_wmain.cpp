// The Windows entry of the document tool runner: the wide command line as UTF-8, so that
// Vietnamese folder and file names reach the jobs whole.

#include "docs/doc_job_tool.h"

#include "sys/win32/wide.h"

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(orvi::sys::win32::to_utf8(argv[i]));
    return orvi::testing::doc_job_main(args);
}
