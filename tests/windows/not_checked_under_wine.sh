#!/usr/bin/env bash
# What Wine cannot show, so that the Windows stage's output says it was not checked there. Each of
# these is covered by the portable logic it shares with the Linux build.
cat <<'LIST'
Not checked under Wine:
  display affinity: SetWindowDisplayAffinity fails under Wine (error 8); the island makes the call
    unless ORVI_ALLOW_CAPTURE is set (frame tests on the scripted window facility)
  media sessions: Wine has no GlobalSystemMediaTransportControlsSessionManager, so the real
    sessions (title, artist, playback status, player id, transport controls) are not checked
    under Wine; there the manager is reported absent and the island shows no session (media
    session and media watcher tests), the rules on what is read by the portable tests
  HEIF photos: Wine has no HEIF decoder, so "HEIC sang JPG" is checked there only without one
    (the extension's text and the Store button); its decoder's turn upright by the photo's
    orientation is not checked either, as Wine's decoders report no orientation
LIST
