/*
 * Returns three values fixed by build macros as string views; nothing is read at run time.
 */
#include "update/update_config.h"

namespace orvi {

std::string_view builtin_update_public_key() {
    return ORVI_UPDATE_PUBKEY;
}
std::string_view builtin_manifest_url() {
    return ORVI_UPDATE_MANIFEST_URL;
}
std::string_view builtin_program_version() {
    return ORVI_VERSION;
}

} // namespace orvi
