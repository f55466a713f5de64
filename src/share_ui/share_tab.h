#pragma once
// The cloud-share part of the "Gửi" tab: the server form, the upload row with the six-digit-code
// switch, the progress and result of the running or last job, and the receive row.

#include "share/share_state.h"

#include <string>

namespace orvi {

struct App;

// The card under "Qua Internet": copies the shared state once, then draws `share_tab` in it.
void share_card(App& app, double t);

// The card's content at the card's full width, from the copied status and server line.
void share_tab(App& app, bool busy, const std::string& server_info, const ShareStatus& status, double t);

// The rows of the part, each drawn by share_tab inside its own row.
void share_server_box(App& app, const std::string& server_info);
void server_edit_button(App& app);
void upload_row(App& app);
void share_upload_button(App& app);
void on_share_check(App& app, bool busy);
void share_receive_row(App& app, bool busy);
void on_share_receive(App& app, bool busy);

} // namespace orvi
