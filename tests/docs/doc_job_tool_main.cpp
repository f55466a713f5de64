// The Linux entry of the document tool runner: arguments are the bytes of the command line.

#include "docs/doc_job_tool.h"

int main(int argc, char** argv) {
    return orvi::testing::doc_job_main(std::vector<std::string>(argv, argv + argc));
}
