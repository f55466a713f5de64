// The PDF jobs on an outside file: merge, split and compress read it as the tools panel's jobs
// do and write their outputs into a private folder, which is emptied after every input. The same
// bytes go through the JPEG walks that decide whether "Ảnh sang PDF" embeds a file unchanged.

#include "docs/images_to_pdf.h"
#include "docs/pdf_jobs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path work_dir() {
    // tmpfs where there is one: the outputs are synced on every write.
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path dir = base / ("orvi-fuzz-pdf-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)orvi::jpeg_passthrough_components(bytes);
    (void)orvi::jpeg_scans_complete(bytes);

    static const fs::path dir = work_dir();
    fs::path input = dir / "input.pdf";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto merged = orvi::job_merge_pdf({input, input});
    auto split = orvi::job_split_pages(input);
    auto compressed = orvi::job_compress_pdf(input);
    // A job either writes an output that is there or fails with a text.
    for (const auto* outcome : {&merged, &split, &compressed}) {
        if (*outcome ? !fs::exists((*outcome)->output) : (*outcome).error().empty())
            std::abort();
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path() != input)
            fs::remove_all(entry.path(), ec);
    return 0;
}
