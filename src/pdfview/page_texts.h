#pragma once
// The viewer's text thread: the text of every page, read once and sent as one Texts message.

#include "base/channel.h"
#include "base/repaint.h"
#include "pdfview/pdf_viewer.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvi {

// Each page's text in page order, in NFC; empty when the file cannot be loaded (also a locked
// one), and an empty text for a page whose extraction fails. `keep_going` is asked before each
// page; once it says no, the texts read so far are returned.
std::vector<std::string> read_page_texts(const std::filesystem::path& path,
                                         const std::function<bool()>& keep_going = {});

// The thread body: sends one Texts, asks for a repaint and ends.
void extract_page_texts(Sender<ViewerMsg> messages, std::filesystem::path path, RepaintHandle ctx);

} // namespace orvi
