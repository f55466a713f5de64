#pragma once
// Small PDFs that the document tests write for themselves.

#include "pdfengine/raw_pdf.h"
#include "support/process.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orvi::testing {

struct FixtureOptions {
    int pages = 1;
    // /MediaBox and /Resources only on the page-tree node, so every page inherits them.
    bool inherited = true;
    // Uncompressed streams padded with repeated text: a file that compresses well.
    bool bloated = false;
    // Pages without text (a drawn rectangle only), like a scanned document.
    bool no_text = false;
    // The text shown on page k (1-based); "{}" is replaced by k.
    std::string page_text = "Trang {} cua tai lieu";
};

// Writes a PDF whose page k shows the page text; returns the path.
std::filesystem::path write_fixture_pdf(const std::filesystem::path& path, const FixtureOptions& options);

// Two text pages sharing a width × height image of random bytes: no output made of it can be
// smaller than the image.
std::string incompressible_pdf(int width, int height);

// Hostile shapes, each small on disk.
// A page tree of `depth` nested /Pages nodes, each with one kid, above one page.
std::string deep_page_tree_pdf(int depth);
// Two pages whose /Resources lead through a chain of `length` indirect dictionaries.
std::string reference_chain_pdf(int length);
// Two pages, one of which holds an array nested `depth` levels deep.
std::string nested_array_pdf(int depth);

// The same file encrypted with user password "u" and owner password "o" (AES-256), by the qpdf tool.
std::filesystem::path encrypt_fixture(const std::filesystem::path& in, const std::filesystem::path& out);

// Page count reported by pdfinfo, or -1.
int pdfinfo_pages(const std::filesystem::path& path);

// Whether `qpdf --check` accepts the file.
bool qpdf_check_ok(const std::filesystem::path& path);

} // namespace orvi::testing
