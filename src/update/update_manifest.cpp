/*
 * Parses the body as JSON and copies five text members by name, without judging their content.
 */
#include "update/update_manifest.h"

#include <nlohmann/json.hpp>

namespace orvi {

std::expected<UpdateManifest, std::string> parse_update_manifest(std::string_view body) {
    nlohmann::json json;
    // The reader throws on malformed text; caught here, it becomes an error value instead of an
    // exception that would end the checker's thread.
    try {
        json = nlohmann::json::parse(body);
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
    auto member = [&](const char* name) -> std::string {
        if (!json.is_object())
            return {};
        auto it = json.find(name);
        return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    return UpdateManifest{member("version"), member("url"), member("sha256"), member("sig"), member("notes")};
}

} // namespace orvi
