#include "sys/app_store.h"

namespace orvi::sys {

// libvips decodes HEIC through libheif here: there is no store extension to offer.
bool heif_store_page_available() { return false; }

} // namespace orvi::sys
