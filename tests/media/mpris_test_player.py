#!/usr/bin/python3
"""A small MPRIS player for the media tests.

Usage: mpris_test_player.py NAME IDENTITY

Owns org.mpris.MediaPlayer2.NAME on the session bus. The test sets what it plays through the
extra interface org.orvi.TestPlayer (Set(title, artists separated by "|", status)); every
transport method the player receives is printed on its own line, and "ready" once the name is
owned. PlayPause toggles between Playing and Paused like a real player.
"""

import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg name="Offset" type="x" direction="in"/></method>
    <method name="SetPosition">
      <arg name="TrackId" type="o" direction="in"/>
      <arg name="Position" type="x" direction="in"/>
    </method>
    <method name="OpenUri"><arg name="Uri" type="s" direction="in"/></method>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
  <interface name="org.orvi.TestPlayer">
    <method name="Set">
      <arg name="title" type="s" direction="in"/>
      <arg name="artists" type="s" direction="in"/>
      <arg name="status" type="s" direction="in"/>
    </method>
  </interface>
</node>
"""

PATH = "/org/mpris/MediaPlayer2"
PLAYER = "org.mpris.MediaPlayer2.Player"


class Player:
    def __init__(self, name, identity):
        self.name = name
        self.identity = identity
        self.title = ""
        self.artists = []
        self.status = "Stopped"
        self.connection = None

    def metadata(self):
        data = {"mpris:trackid": GLib.Variant("o", "/org/orvi/track/1")}
        if self.title:
            data["xesam:title"] = GLib.Variant("s", self.title)
        if self.artists:
            data["xesam:artist"] = GLib.Variant("as", self.artists)
        return GLib.Variant("a{sv}", data)

    def changed(self):
        props = {"PlaybackStatus": GLib.Variant("s", self.status), "Metadata": self.metadata()}
        self.connection.emit_signal(None, PATH, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                    GLib.Variant("(sa{sv}as)", (PLAYER, props, [])))

    def method_call(self, connection, sender, path, interface, method, params, invocation):
        if interface == "org.orvi.TestPlayer" and method == "Set":
            title, artists, status = params.unpack()
            self.title = title
            self.artists = [a for a in artists.split("|") if a] if artists else []
            self.status = status
            self.changed()
        elif interface == PLAYER:
            print(method, flush=True)
            if method == "PlayPause":
                self.status = "Paused" if self.status == "Playing" else "Playing"
                self.changed()
            elif method == "Play":
                self.status = "Playing"
                self.changed()
            elif method in ("Pause", "Stop"):
                self.status = "Paused" if method == "Pause" else "Stopped"
                self.changed()
        invocation.return_value(None)

    def get_property(self, connection, sender, path, interface, prop):
        values = {
            "CanQuit": GLib.Variant("b", False),
            "CanRaise": GLib.Variant("b", False),
            "HasTrackList": GLib.Variant("b", False),
            "Identity": GLib.Variant("s", self.identity),
            "SupportedUriSchemes": GLib.Variant("as", []),
            "SupportedMimeTypes": GLib.Variant("as", []),
            "PlaybackStatus": GLib.Variant("s", self.status),
            "Rate": GLib.Variant("d", 1.0),
            "Metadata": self.metadata(),
            "Volume": GLib.Variant("d", 1.0),
            "Position": GLib.Variant("x", 0),
            "MinimumRate": GLib.Variant("d", 1.0),
            "MaximumRate": GLib.Variant("d", 1.0),
            "CanGoNext": GLib.Variant("b", True),
            "CanGoPrevious": GLib.Variant("b", True),
            "CanPlay": GLib.Variant("b", True),
            "CanPause": GLib.Variant("b", True),
            "CanSeek": GLib.Variant("b", False),
            "CanControl": GLib.Variant("b", True),
        }
        return values.get(prop)


def main():
    name, identity = sys.argv[1], sys.argv[2]
    player = Player(name, identity)
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    loop = GLib.MainLoop()

    def on_bus(connection, _name):
        player.connection = connection
        for interface in node.interfaces:
            connection.register_object(PATH, interface, player.method_call, player.get_property, None)

    def on_name(_connection, _name):
        print("ready", flush=True)

    def on_lost(_connection, _name):
        print("name lost", flush=True)
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, "org.mpris.MediaPlayer2." + name, Gio.BusNameOwnerFlags.NONE,
                     on_bus, on_name, on_lost)
    loop.run()


if __name__ == "__main__":
    main()
