#include "sys/app_store.h"

namespace orvi::sys {

// Windows decodes HEIF only with the HEIF image extension, which comes from the Store.
bool heif_store_page_available() {
    return true;
}

} // namespace orvi::sys
