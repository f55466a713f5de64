// orvi.exe as Explorer, the taskbar and the loader see it: its icon, its version information (the
// program's own version, as the settings row shows it) and its manifest.

#include "update/update_config.h"
#include "update/update_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace orvi {
namespace {

// Widens character by character, which is right for a path in ASCII.
std::wstring exe_path() {
    std::string narrow = ORVI_EXE;
    return std::wstring(narrow.begin(), narrow.end());
}

std::wstring wide(std::string_view ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// Opens the program as data for its resources, so none of its code runs. The version test goes by
// the file's path instead, as those functions take no module.
class ExeResources : public ::testing::Test {
protected:
    void SetUp() override {
        module = LoadLibraryExW(exe_path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr) << "cannot open " << ORVI_EXE << " for its resources";
    }
    void TearDown() override {
        // TearDown runs even when the assertion in SetUp has failed, and then there is nothing to
        // free.
        if (module)
            FreeLibrary(module);
    }
    // Returns a copy, since the locked bytes belong to the module and go away with it. A missing
    // resource gives an empty string.
    std::string resource(const wchar_t* name, const wchar_t* type) {
        HRSRC found = FindResourceW(module, name, type);
        if (!found)
            return {};
        HGLOBAL loaded = LoadResource(module, found);
        const char* bytes = static_cast<const char*>(LockResource(loaded));
        return bytes ? std::string(bytes, SizeofResource(module, found)) : std::string();
    }
    HMODULE module = nullptr;
};

TEST_F(ExeResources, VersionInformationCarriesTheProgramVersion) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(exe_path().c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version information";
    std::vector<std::uint8_t> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(exe_path().c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The pointer leads into info, which has to stay alive and unchanged while fixed is read.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    std::vector<std::uint64_t> version = parse_version(builtin_program_version());
    ASSERT_EQ(version.size(), 3u);
    // Each 32-bit field packs two numbers: for 0.1.0 the first holds 0 and 1, and the high half of
    // the second holds 0.
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), version[0]);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), version[1]);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), version[2]);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    for (const wchar_t* key : {L"\\StringFileInfo\\042A04B0\\ProductVersion", L"\\StringFileInfo\\042A04B0\\FileVersion"}) {
        wchar_t* text = nullptr;
        ASSERT_TRUE(VerQueryValueW(info.data(), key, reinterpret_cast<void**>(&text), &length)) << "no " << key;
        EXPECT_EQ(std::wstring(text), wide(builtin_program_version()));
    }
    wchar_t* name = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\042A04B0\\ProductName", reinterpret_cast<void**>(&name), &length));
    EXPECT_EQ(std::wstring(name), L"Orvi Island");
}

TEST_F(ExeResources, ManifestDeclaresWindows10AndPerMonitorAwareness) {
    std::string manifest = resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_FALSE(manifest.empty()) << "no manifest";
    EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos) << manifest;
    // Windows takes the first entry it knows, so a system without PerMonitorV2 falls back to
    // PerMonitor. The older setting checked next serves systems that do not read this list.
    EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor<"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find(">true/pm<"), std::string::npos) << manifest;
    // The program runs with the rights of whoever starts it, without asking for elevation.
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos) << manifest;
    // A manifest version has four numbers, so 0.1.0 appears as 0.1.0.0.
    EXPECT_NE(manifest.find("version=\"" + std::string(builtin_program_version()) + ".0\""), std::string::npos) << manifest;
}

TEST_F(ExeResources, TheIconIsTheFirstOfTheProgramAtEveryShellSize) {
    // What Explorer shows: the first icon of the file.
    HICON large = nullptr, small = nullptr;
    // With index -1 and no arrays the call only returns the number of icons.
    ASSERT_EQ(ExtractIconExW(exe_path().c_str(), -1, nullptr, nullptr, 0), 1u) << "one icon in the file";
    ASSERT_GE(ExtractIconExW(exe_path().c_str(), 0, &large, &small, 1), 1u);
    EXPECT_NE(large, nullptr);
    EXPECT_NE(small, nullptr);
    // Extracted icons belong to the caller, and each is destroyed only if it was handed out.
    if (large)
        DestroyIcon(large);
    if (small)
        DestroyIcon(small);
    // The class icon GLFW gives the program's windows, at the sizes the taskbar and Alt+Tab ask.
    for (int side : {16, 32, 48, 256}) {
        // GLFW looks for an icon resource of this name when it registers its window class, so the
        // name must stay as it is. Loaded without sharing, the icon is the test's to destroy.
        HICON icon = static_cast<HICON>(LoadImageW(module, L"GLFW_ICON", IMAGE_ICON, side, side, 0));
        ASSERT_NE(icon, nullptr) << side;
        ICONINFO info{};
        // GetIconInfo makes new bitmaps for colour and mask; both are deleted below, apart from
        // the icon itself.
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap{};
        GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, side);
        EXPECT_EQ(bitmap.bmBitsPixel, 32);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

} // namespace
} // namespace orvi
