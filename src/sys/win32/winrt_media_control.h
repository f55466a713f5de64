#pragma once
// The few interfaces of Windows.Media.Control (the global system media transport controls) that
// the media sessions use; mingw-w64's headers do not have this namespace.
//
// Each interface is declared as its vtable stands in the Windows metadata (Windows.winmd of the
// Windows SDK, contract Windows.Foundation.UniversalApiContract 7, Windows 10 1809): IUnknown's
// three slots, IInspectable's three, then the interface's own methods in metadata order. Methods
// after the last one used here are left out; every slot before it is declared, also those not
// called, because a missing or misplaced slot calls the wrong method. The IIDs are the
// interfaces' GUID attributes in that metadata; those of the IAsyncOperation instances are the
// runtime's parameterised-interface IIDs: the name-based (SHA-1) UUID, in the namespace
// 11f47ad5-7b73-42c0-abae-878b1e16adee, of the instance's type signature, which is quoted with
// each (one line without blanks, broken here only to fit). They were derived so from the default
// interfaces' IIDs, the same way giving mingw-w64's IAsyncOperation<Boolean> and
// IAsyncOperation<SpeechSynthesisStream> IIDs.

#include "sys/win32/winrt_runtime.h"

#include <windows.h>

#include <inspectable.h>

#include <cstdint>

namespace orvi::sys::win32::media_control {

inline constexpr wchar_t manager_class_name[] =
    L"Windows.Media.Control.GlobalSystemMediaTransportControlsSessionManager";

struct IGlobalSystemMediaTransportControlsSessionManager;
struct IGlobalSystemMediaTransportControlsSession;
struct IGlobalSystemMediaTransportControlsSessionMediaProperties;
struct IGlobalSystemMediaTransportControlsSessionPlaybackInfo;

// IAsyncOperation<GlobalSystemMediaTransportControlsSessionManager>, signature
// pinterface({9fc2b0bb-e446-44e2-aa61-9cab8f636af2};rc(Windows.Media.Control.
// GlobalSystemMediaTransportControlsSessionManager;{cace8eac-e86e-504a-ab31-5ff8ff1bce49}))
using ManagerRequest = IAsyncOperation<IGlobalSystemMediaTransportControlsSessionManager*>;
inline constexpr IID iid_manager_request = {
    0x3eec115e, 0x7346, 0x5c27, {0x8c, 0x5f, 0xda, 0x78, 0x51, 0x4a, 0x27, 0x7b}};

// IAsyncOperation<GlobalSystemMediaTransportControlsSessionMediaProperties>, signature
// pinterface({9fc2b0bb-e446-44e2-aa61-9cab8f636af2};rc(Windows.Media.Control.
// GlobalSystemMediaTransportControlsSessionMediaProperties;{68856cf6-adb4-54b2-ac16-05837907acb6}))
using MediaPropertiesRequest = IAsyncOperation<IGlobalSystemMediaTransportControlsSessionMediaProperties*>;
inline constexpr IID iid_media_properties_request = {
    0xb185e6f3, 0xe0d8, 0x51cb, {0x91, 0x3f, 0xc9, 0x8d, 0x48, 0xc9, 0x3c, 0x46}};

// IAsyncOperation<Boolean>, signature pinterface({9fc2b0bb-e446-44e2-aa61-9cab8f636af2};b1), the
// answer of the transport controls (whether the player took the command).
using ControlRequest = IAsyncOperation<boolean>;
inline constexpr IID iid_control_request = {
    0xcdb5efb3, 0x5788, 0x509d, {0x9b, 0xe1, 0x71, 0xcc, 0xb8, 0xa3, 0x36, 0x2a}};

// GlobalSystemMediaTransportControlsSessionPlaybackStatus (Int32).
enum class PlaybackStatus : std::int32_t {
    Closed = 0,
    Opened = 1,
    Changing = 2,
    Stopped = 3,
    Playing = 4,
    Paused = 5
};

// The activation factory's static interface.
inline constexpr IID iid_manager_statics = {
    0x2050c4ee, 0x11a0, 0x57de, {0xae, 0xd7, 0xc9, 0x7c, 0x70, 0x33, 0x82, 0x45}};
struct IGlobalSystemMediaTransportControlsSessionManagerStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE RequestAsync(ManagerRequest** operation) = 0;
};

inline constexpr IID iid_manager = {
    0xcace8eac, 0xe86e, 0x504a, {0xab, 0x31, 0x5f, 0xf8, 0xff, 0x1b, 0xce, 0x49}};
struct IGlobalSystemMediaTransportControlsSessionManager : IInspectable {
    // Null, with S_OK, when no session is current.
    virtual HRESULT STDMETHODCALLTYPE
    GetCurrentSession(IGlobalSystemMediaTransportControlsSession** result) = 0;
    // Then GetSessions, the CurrentSessionChanged and SessionsChanged events (not used).
};

inline constexpr IID iid_session = {
    0x7148c835, 0x9b14, 0x5ae2, {0xab, 0x85, 0xdc, 0x9b, 0x1c, 0x14, 0xe1, 0xa8}};
struct IGlobalSystemMediaTransportControlsSession : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_SourceAppUserModelId(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryGetMediaPropertiesAsync(MediaPropertiesRequest** operation) = 0;
    // Its result is an IGlobalSystemMediaTransportControlsSessionTimelineProperties.
    virtual HRESULT STDMETHODCALLTYPE GetTimelineProperties(IInspectable** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    GetPlaybackInfo(IGlobalSystemMediaTransportControlsSessionPlaybackInfo** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryPlayAsync(ControlRequest** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryPauseAsync(ControlRequest** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryStopAsync(ControlRequest** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryRecordAsync(ControlRequest** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryFastForwardAsync(ControlRequest** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryRewindAsync(ControlRequest** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TrySkipNextAsync(ControlRequest** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TrySkipPreviousAsync(ControlRequest** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryChangeChannelUpAsync(ControlRequest** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryChangeChannelDownAsync(ControlRequest** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryTogglePlayPauseAsync(ControlRequest** operation) = 0;
    // Then the repeat mode, rate, shuffle and position requests and the TimelinePropertiesChanged,
    // PlaybackInfoChanged and MediaPropertiesChanged events (not used).
};

inline constexpr IID iid_media_properties = {
    0x68856cf6, 0xadb4, 0x54b2, {0xac, 0x16, 0x05, 0x83, 0x79, 0x07, 0xac, 0xb6}};
struct IGlobalSystemMediaTransportControlsSessionMediaProperties : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Title(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Subtitle(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AlbumArtist(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Artist(HSTRING* value) = 0;
    // Then AlbumTitle, TrackNumber, Genres, AlbumTrackCount, PlaybackType, Thumbnail (not used).
};

inline constexpr IID iid_playback_info = {
    0x94b4b6cf, 0xe8ba, 0x51ad, {0x87, 0xa7, 0xc1, 0x0a, 0xde, 0x10, 0x61, 0x27}};
struct IGlobalSystemMediaTransportControlsSessionPlaybackInfo : IInspectable {
    // Its value is an IGlobalSystemMediaTransportControlsSessionPlaybackControls.
    virtual HRESULT STDMETHODCALLTYPE get_Controls(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PlaybackStatus(PlaybackStatus* value) = 0;
    // Then PlaybackType, AutoRepeatMode, PlaybackRate, IsShuffleActive (not used).
};

} // namespace orvi::sys::win32::media_control
