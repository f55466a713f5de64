/*
 * Stores one notice in the app, ending at 11.8 for t = 10.
 */
#include "app/notice.h"

#include "app/app.h"

namespace orvi {

void show_notice(App& app, double t, std::string title, std::string body) {
    app.notice = Notice{std::move(title), std::move(body), t + 1.8};
}

} // namespace orvi
