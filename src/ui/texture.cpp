#include "ui/texture.h"

namespace orvi::ui {

// Placeholder until the island's renderer lands.
std::uintptr_t upload_texture_rgba(std::uint32_t, std::uint32_t, const std::uint8_t*) {
    return 0;
}
void release_texture(std::uintptr_t) {}

} // namespace orvi::ui
