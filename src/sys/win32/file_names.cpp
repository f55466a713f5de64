/*
 * Selects the Windows file naming rules for this platform.
 */
#include "sys/file_names.h"

namespace orvi::sys {

NameRules native_name_rules() {
    return NameRules::Windows;
}

} // namespace orvi::sys
