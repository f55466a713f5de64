#pragma once
// File operations whose exact semantics matter: exclusive creation and durable writes.

#include <filesystem>
#include <string>

namespace orvi::sys {

enum class CreateOutcome { Created, Exists, Failed };

struct CreateResult {
    CreateOutcome outcome = CreateOutcome::Failed;
    std::string error; // the system's message when Failed
};

// Creates an empty file that did not exist before, in one step (O_EXCL / CREATE_NEW).
CreateResult create_new_file(const std::filesystem::path& path);

} // namespace orvi::sys
