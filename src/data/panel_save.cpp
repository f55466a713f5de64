#include "data/panel_save.h"

#include "data/data_file.h"

#include <utility>

namespace orvi {

namespace {

// Only tests set it, before any frame runs; the UI thread alone reads it.
std::function<void(const Data &)> &save_observer() {
    static std::function<void(const Data &)> observer;
    return observer;
}

} // namespace

void save_panel_change(const Data &data) {
    if (const auto &observer = save_observer())
        observer(data);
    save_data(data);
}

void set_save_observer_for_testing(std::function<void(const Data &)> observer) {
    save_observer() = std::move(observer);
}

} // namespace orvi
