#pragma once
// The add row of a list tab: a text field with a hint and a "Thêm" button beside it.

#include <functional>
#include <string>
#include <string_view>

namespace orvi {

struct AddRowLabels {
    const char* scope; // the ImGui id scope of the row
    const char* field; // the field's id ("##…")
    const char* hint;  // shown while the field is empty
};

// Draws the row. Enter in the field or a click on "Thêm" calls `submit`, which takes the text (and
// saves) and returns true when it did. The field keeps the keyboard focus across submissions: after Enter
// when `takes(input)` says the text will be taken, after a click from the next frame on.
void add_row(const AddRowLabels& labels, std::string& input, bool (*takes)(std::string_view),
             const std::function<bool()>& submit);

} // namespace orvi
