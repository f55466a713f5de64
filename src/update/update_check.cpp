// One check of the self-update: the manifest fetched and verified, a newer installer downloaded
// through its part file and hashed while it is written.

#include "update/update_checker.h"

#include "base/text.h"
#include "sys/files.h"
#include "sys/update_files.h"
#include "update/update_config.h"
#include "update/update_manifest.h"
#include "update/update_text.h"

#include <openssl/evp.h>

#include <memory>
#include <optional>
#include <system_error>

namespace orvi {

namespace fs = std::filesystem;
using namespace update_state;

namespace {

class Sha256 {
public:
    Sha256() : m_ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
        EVP_DigestInit_ex(m_ctx.get(), EVP_sha256(), nullptr);
    }
    void add(std::string_view bytes) { EVP_DigestUpdate(m_ctx.get(), bytes.data(), bytes.size()); }
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        EVP_DigestFinal_ex(m_ctx.get(), digest, &n);
        return hex_lower(std::string_view(reinterpret_cast<const char*>(digest), n));
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> m_ctx;
};

// The installer at `path`, opened once as a regular file (never through a link, never waiting on a
// FIFO), when its content hashes to `sha256`; what was hashed is what start_installer starts.
std::shared_ptr<const sys::InstallerFile> open_installer(const fs::path& path, const std::string& sha256) {
    auto file = sys::InstallerFile::open(path);
    if (!file)
        return nullptr;
    Sha256 hash;
    if (!file->read([&](std::string_view piece) { hash.add(piece); }) || hash.hex() != sha256)
        return nullptr;
    return std::make_shared<const sys::InstallerFile>(std::move(*file));
}

// The download through the part file, hashed while it is written, renamed into place when it matches.
std::expected<void, std::string> download(const Shared<UpdateShared>& shared, const RepaintHandle& ctx,
                                          const UpdateSource& source, const UpdateManifest& manifest,
                                          const std::string& sha256, const fs::path& target) {
    fs::path part = target;
    part.replace_extension("part");
    std::optional<sys::PartFile> file;
    std::optional<std::string> open_error;
    Sha256 hash;
    std::uint64_t total = 0, done = 0;
    std::optional<std::uint8_t> last_percent;
    auto got = http_get_stream(
        manifest.url, source.limits,
        [&](std::uint64_t length) {
            total = length;
            auto created = sys::PartFile::create(part);
            if (created)
                file.emplace(std::move(*created));
            else
                open_error = created.error();
        },
        [&](std::string_view piece) -> std::expected<void, std::string> {
            if (!file)
                return std::unexpected(*open_error);
            hash.add(piece);
            if (auto written = file->write(piece); !written)
                return written;
            done += piece.size();
            auto percent =
                static_cast<std::uint8_t>(total != 0 ? std::min<std::uint64_t>(done * 100 / total, 100) : 0);
            if (percent != last_percent) {
                last_percent = percent;
                set_update_status(shared, Downloading{manifest.version, percent}, ctx);
            }
            return {};
        });
    if (!got)
        return std::unexpected(got.error());
    if (!file) {
        // An empty body: the part file is still made, so the digest check below speaks for it.
        auto created = sys::PartFile::create(part);
        if (!created)
            return std::unexpected(open_error ? *open_error : created.error());
        file.emplace(std::move(*created));
    }
    if (auto closed = file->close(); !closed)
        return std::unexpected(closed.error());
    if (hash.hex() != sha256) {
        std::error_code ec;
        fs::remove(part, ec);
        return std::unexpected(std::string("File cập nhật tải về bị sai (SHA-256 không khớp)"));
    }
    if (auto renamed = sys::rename_replacing(part, target); !renamed)
        return std::unexpected(renamed.error());
    return {};
}

UpdateStatus check_status(const Shared<UpdateShared>& shared, const RepaintHandle& ctx,
                          const UpdateSource& source) {
    auto body = http_get_text(source.manifest_url, source.limits);
    if (!body)
        return Failed{body.error()};
    auto manifest = parse_update_manifest(*body);
    if (!manifest)
        return Failed{manifest.error()};
    if (!version_is_newer(manifest->version, builtin_program_version()))
        return UpToDate{};
    // The version becomes a file name: nothing but what a version is written with.
    if (!is_version_text(manifest->version))
        return Failed{"Số phiên bản của bản cập nhật không hợp lệ"};
    std::string sha256 = ascii_lower(manifest->sha256);
    if (!manifest_signature_valid(source.public_key, manifest->version, sha256, manifest->sig))
        return Failed{"Bản cập nhật không có chữ ký hợp lệ, đã bỏ qua"};
    if (!manifest->url.starts_with("https://") && !source.any_download_address)
        return Failed{"Địa chỉ tải bản cập nhật không an toàn"};
    auto dir = source.download_dir();
    if (!dir)
        return Failed{dir.error()};
    fs::path target = *dir / sys::installer_file_name(manifest->version);
    auto installer = open_installer(target, sha256);
    if (!installer) {
        if (auto fetched = download(shared, ctx, source, *manifest, sha256, target); !fetched)
            return Failed{fetched.error()};
        installer = open_installer(target, sha256);
        if (!installer)
            return Failed{"File cập nhật tải về bị sai (SHA-256 không khớp)"};
    }
    // The notes are cut here, once: the row shows them every frame.
    return Ready{manifest->version, ellipsize(manifest->notes, 160), target, std::move(installer)};
}

} // namespace

void check_for_update(const Shared<UpdateShared>& shared, const RepaintHandle& ctx,
                      const UpdateSource& source) {
    set_update_status(shared, Checking{}, ctx);
    set_update_status(shared, check_status(shared, ctx, source), ctx);
}

} // namespace orvi
