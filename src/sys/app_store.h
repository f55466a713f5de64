#pragma once
// The platform's app store, where missing system codecs (the HEIF image extension) are installed.

namespace orvi::sys {

// Whether this platform installs the HEIF image extension from its app store
// (the Windows build; elsewhere the codec comes with the image library).
bool heif_store_page_available();

} // namespace orvi::sys
