#include "media/now_panel.h"

namespace orvi {

// Placeholder until the "Hiện tại" tab lands.
void now_header(const LocalTime&, const Data&, const std::vector<ClipEntry>&) {}
void media_block(const std::optional<NowPlaying>&, const Sender<MediaCommand>&) {}

} // namespace orvi
