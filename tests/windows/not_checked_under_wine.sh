#!/usr/bin/env bash
# What Wine cannot show, so that the Windows stage's output says it was not checked there. Each of
# these is covered by the portable logic it shares with the Linux build.
cat <<'LIST'
Not checked under Wine:
  display affinity: SetWindowDisplayAffinity fails under Wine (error 8); the island makes the call
    unless ORVI_ALLOW_CAPTURE is set (frame tests on the scripted window facility)
  media sessions: Wine has no Windows Runtime media sessions; this build does not reach them yet
    and shows no session, as the media watcher rules tests show for an absent manager
LIST
