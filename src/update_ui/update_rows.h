#pragma once
// The settings rows of the tools tab: the update row and the general settings, each in a card.

#include "base/repaint.h"
#include "base/shared.h"
#include "data/data.h"
#include "ui/color.h"
#include "update/update_status.h"

#include <string>

namespace orvi {

struct UpdateStateText {
    std::string text;
    ui::Color color;
};

// The state text of the update row and its colour.
UpdateStateText update_state_text(const UpdateStatus& status);

// What the update row's button offers.
enum class UpdateButton { None, CheckNow, UpdateNow };
UpdateButton update_button_kind(const UpdateStatus& status);

// Both cards, 6 points apart, as the tools tab shows them after the tiles.
void update_and_settings_cards(const Shared<UpdateShared>& update, Data& data, bool& autostart,
                               const RepaintHandle& ctx);

// The update row: update_panel, the release notes of a ready update, the auto_update switch.
void update_settings_row(const UpdateStatus& status, Data& data, const Shared<UpdateShared>& update,
                         const RepaintHandle& ctx);
void update_panel(const UpdateStatus& status, Data& data, const Shared<UpdateShared>& update,
                  const RepaintHandle& ctx);
void update_button(const UpdateStatus& status, Data& data, const Shared<UpdateShared>& update,
                   const RepaintHandle& ctx);

// The start-with-the-session switch, dot_settings and the two help texts.
void general_settings(Data& data, bool& autostart);
void dot_settings(Data& data);

} // namespace orvi
