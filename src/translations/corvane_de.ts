<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AppDelegate</name>
    <message>
        <source>Unresolved error %1</source>
        <translation>Ungelöster Fehler %1</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Could not save changes while quitting. Quit anyway?</source>
        <extracomment>Quit without saves error question message</extracomment>
        <translation>Die Änderungen konnten beim Beenden nicht gespeichert werden. Trotzdem beenden?</translation>
    </message>
    <message>
        <source>Quitting now will lose any changes you have made since the last successful save</source>
        <extracomment>Quit without saves error question info</extracomment>
        <translation>Wenn Sie jetzt beenden, gehen alle Änderungen seit dem letzten erfolgreichen Speichern verloren</translation>
    </message>
    <message>
        <source>Quit anyway</source>
        <extracomment>Quit anyway button title</extracomment>
        <translation>Trotzdem beenden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <extracomment>Cancel button title</extracomment>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Preferences…</source>
        <translation>&amp;Einstellungen …</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About Corvane</source>
        <translation>&amp;Über Corvane</translation>
    </message>
    <message>
        <source>About Corvane</source>
        <translation>Über Corvane</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Corvane %1&lt;/h3&gt;&lt;p&gt;Adjusts the picture controls of USB Video Class webcams and shows their live picture.&lt;/p&gt;&lt;p&gt;Free software under the MIT licence.&lt;/p&gt;&lt;p&gt;&lt;a href=&quot;%2&quot;&gt;Read me&lt;/a&gt;: how to use Corvane and corvanectl.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Corvane %1&lt;/h3&gt;&lt;p&gt;Stellt die Bildeinstellungen von USB-Video-Class-Webcams ein und zeigt ihr Live-Bild.&lt;/p&gt;&lt;p&gt;Freie Software unter der MIT-Lizenz.&lt;/p&gt;&lt;p&gt;&lt;a href=&quot;%2&quot;&gt;Lies mich&lt;/a&gt;: wie man Corvane und corvanectl verwendet.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>BacklightView</name>
    <message>
        <source>Backlight Compensation</source>
        <translation>Gegenlichtkompensation</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Ein</translation>
    </message>
</context>
<context>
    <name>ContentView</name>
    <message>
        <source>&amp;Camera</source>
        <translation>&amp;Kamera</translation>
    </message>
    <message>
        <source>No camera found. Check that the camera is plugged in, that your user may use it (on Debian, membership of the video group) and that no other program holds it.</source>
        <translation>Keine Kamera gefunden. Prüfen Sie, ob die Kamera angeschlossen ist, ob Ihr Benutzer sie verwenden darf (unter Debian: Mitglied der Gruppe video) und ob kein anderes Programm sie belegt.</translation>
    </message>
</context>
<context>
    <name>DisabledMoreView</name>
    <message>
        <source>Further Controls</source>
        <translation>Weitere Regler</translation>
    </message>
    <message>
        <source>The camera&apos;s further controls show here once it can be reached.</source>
        <translation>Die weiteren Regler der Kamera erscheinen hier, sobald sie erreichbar ist.</translation>
    </message>
</context>
<context>
    <name>ExposureView</name>
    <message>
        <source>Exposure</source>
        <translation>Belichtung</translation>
    </message>
    <message>
        <source>&amp;Mode:</source>
        <translation>&amp;Modus:</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Manuell</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>E&amp;xposure Time:</source>
        <translation>&amp;Belichtungszeit:</translation>
    </message>
    <message>
        <source>&amp;Gain:</source>
        <translation>&amp;Verstärkung:</translation>
    </message>
</context>
<context>
    <name>FocusView</name>
    <message>
        <source>Focus</source>
        <translation>Fokus</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
</context>
<context>
    <name>ImageView</name>
    <message>
        <source>Image</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>&amp;Brightness:</source>
        <translation>&amp;Helligkeit:</translation>
    </message>
    <message>
        <source>C&amp;ontrast:</source>
        <translation>K&amp;ontrast:</translation>
    </message>
    <message>
        <source>Sat&amp;uration:</source>
        <translation>&amp;Sättigung:</translation>
    </message>
    <message>
        <source>S&amp;harpness:</source>
        <translation>Schär&amp;fe:</translation>
    </message>
</context>
<context>
    <name>MoreControlRow</name>
    <message>
        <source>%1:</source>
        <translation>%1:</translation>
    </message>
    <message>
        <source>Auto Exposure</source>
        <translation>Automatische Belichtung</translation>
    </message>
    <message>
        <source>Auto White Balance</source>
        <translation>Automatischer Weißabgleich</translation>
    </message>
    <message>
        <source>Autofocus</source>
        <translation>Autofokus</translation>
    </message>
    <message>
        <source>In use by another program&apos;s stream.</source>
        <translation>Vom Videostrom eines anderen Programms belegt.</translation>
    </message>
    <message>
        <source>Inactive while an automatic mode is on.</source>
        <translation>Inaktiv, solange eine Automatik eingeschaltet ist.</translation>
    </message>
    <message>
        <source>Takes %1 to %2 bytes.</source>
        <translation>Nimmt %1 bis %2 Byte.</translation>
    </message>
    <message>
        <source>Set by %1 while it is on.</source>
        <translation>Von %1 gesteuert, solange diese Automatik eingeschaltet ist.</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Ein</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>%1 speed</source>
        <translation>%1 Geschwindigkeit</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Geschwindigkeit</translation>
    </message>
    <message>
        <source>%1 down</source>
        <translation>%1 zurück</translation>
    </message>
    <message>
        <source>%1 up</source>
        <translation>%1 vor</translation>
    </message>
    <message>
        <source>%1 bit %2</source>
        <translation>%1 Bit %2</translation>
    </message>
</context>
<context>
    <name>MoreView</name>
    <message>
        <source>This camera offers no controls beyond those of the other tabs.</source>
        <translation>Diese Kamera bietet keine Regler über die der anderen Reiter hinaus.</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Bild</translation>
    </message>
</context>
<context>
    <name>OrientationView</name>
    <message>
        <source>Zoom/Pan/Tilt</source>
        <translation>Zoom/Schwenk/Neigung</translation>
    </message>
    <message>
        <source>&amp;Zoom:</source>
        <translation>&amp;Zoom:</translation>
    </message>
    <message>
        <source>&amp;Tilt:</source>
        <translation>&amp;Neigung:</translation>
    </message>
    <message>
        <source>&amp;Pan:</source>
        <translation>&amp;Schwenk:</translation>
    </message>
</context>
<context>
    <name>PowerLineView</name>
    <message>
        <source>Powerline Frequency</source>
        <translation>Netzfrequenz</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Deaktiviert</translation>
    </message>
    <message>
        <source>50 Hz</source>
        <translation>50 Hz</translation>
    </message>
    <message>
        <source>60 Hz</source>
        <translation>60 Hz</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>This camera does not offer this setting.</source>
        <translation>Diese Kamera bietet diese Einstellung nicht an.</translation>
    </message>
</context>
<context>
    <name>PreferencesView</name>
    <message>
        <source>Camera profile</source>
        <translation>Kameraprofil</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Deaktiviert</translation>
    </message>
    <message>
        <source>Every 0.5 Seconds</source>
        <translation>Alle 0,5 Sekunden</translation>
    </message>
    <message>
        <source>Every 1 Second</source>
        <translation>Jede Sekunde</translation>
    </message>
    <message>
        <source>Every 2 Seconds</source>
        <translation>Alle 2 Sekunden</translation>
    </message>
    <message>
        <source>Application</source>
        <translation>Anwendung</translation>
    </message>
    <message>
        <source>Open at login</source>
        <translation>Bei der Anmeldung öffnen</translation>
    </message>
    <message>
        <source>Keep running in the background</source>
        <translation>Im Hintergrund weiterlaufen</translation>
    </message>
    <message>
        <source>Read Settings</source>
        <translation>Einstellungen lesen</translation>
    </message>
    <message>
        <source>Push Settings</source>
        <translation>Einstellungen senden</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>Applied whenever this camera appears and when the computer wakes.</source>
        <translation>Wird angewendet, sobald diese Kamera erscheint und wenn der Rechner aufwacht.</translation>
    </message>
    <message>
        <source>Reads the values the camera changes by itself (exposure, white balance, focus).</source>
        <translation>Liest die Werte, die die Kamera selbst ändert (Belichtung, Weißabgleich, Fokus).</translation>
    </message>
    <message>
        <source>Sends every setting again, for cameras that forget them.</source>
        <translation>Sendet alle Einstellungen erneut, für Kameras, die sie vergessen.</translation>
    </message>
</context>
<context>
    <name>ProfileSelector</name>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>Save Profile</source>
        <translation>Profil speichern</translation>
    </message>
    <message>
        <source>Update Profile</source>
        <translation>Profil aktualisieren</translation>
    </message>
    <message>
        <source>Delete Profile</source>
        <translation>Profil löschen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Anwenden</translation>
    </message>
    <message>
        <source>Please set a name for the new profile</source>
        <translation>Bitte geben Sie dem neuen Profil einen Namen</translation>
    </message>
    <message>
        <source>Profile Name</source>
        <translation>Profilname</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Camera Default</source>
        <translation>Kamera-Standard</translation>
    </message>
    <message>
        <source>%1 (modified)</source>
        <translation>%1 (geändert)</translation>
    </message>
</context>
<context>
    <name>SettingsView</name>
    <message>
        <source>Reading camera…</source>
        <translation>Kamera wird gelesen …</translation>
    </message>
    <message>
        <source>Camera not responding</source>
        <translation>Kamera antwortet nicht</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Kameraeinstellungen</translation>
    </message>
    <message>
        <source>Basic</source>
        <translation>Grundlegend</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Erweitert</translation>
    </message>
    <message>
        <source>More</source>
        <translation>Mehr</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Not a UVC camera: no picture controls.</source>
        <translation>Keine UVC-Kamera: keine Bildeinstellungen.</translation>
    </message>
    <message>
        <source>No access to this camera&apos;s device.</source>
        <translation>Kein Zugriff auf das Gerät der Kamera.</translation>
    </message>
    <message>
        <source>Your user needs read and write access to the camera&apos;s video device; on Debian, membership of the video group.</source>
        <translation>Ihr Benutzer braucht Lese- und Schreibzugriff auf das Videogerät der Kamera; unter Debian die Mitgliedschaft in der Gruppe video.</translation>
    </message>
    <message>
        <source>The camera&apos;s UVC controls cannot be reached.</source>
        <translation>Die UVC-Steuerung der Kamera ist nicht erreichbar.</translation>
    </message>
</context>
<context>
    <name>StatusTrayIcon</name>
    <message>
        <source>Open Corvane</source>
        <translation>Corvane öffnen</translation>
    </message>
    <message>
        <source>Camera Default</source>
        <translation>Kamera-Standard</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
</context>
<context>
    <name>ValueSlider</name>
    <message>
        <source>%1 ms</source>
        <extracomment>exposure time in milliseconds</extracomment>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>%1 K</source>
        <extracomment>colour temperature in kelvin</extracomment>
        <translation>%1 K</translation>
    </message>
    <message>
        <source>%1°</source>
        <extracomment>an angle in degrees</extracomment>
        <translation>%1°</translation>
    </message>
</context>
<context>
    <name>WhiteBalanceView</name>
    <message>
        <source>White Balance</source>
        <translation>Weißabgleich</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Corvane: cannot simulate a camera from %1: %2</source>
        <translation>Corvane: Aus %1 lässt sich keine Kamera simulieren: %2</translation>
    </message>
    <message>
        <source>Adjusts the picture controls of USB Video Class webcams and shows their live picture.</source>
        <translation>Stellt die Bildeinstellungen von USB-Video-Class-Webcams ein und zeigt ihr Live-Bild.</translation>
    </message>
    <message>
        <source>Add simulated cameras to the camera list: --simulate adds the models that ship with Corvane, --simulate=FILE adds the camera described by a model file (may be given more than once).</source>
        <translation>Simulierte Kameras zur Kameraliste hinzufügen: --simulate fügt die mit Corvane gelieferten Modelle hinzu, --simulate=FILE die Kamera, die eine Modelldatei beschreibt (mehrfach möglich).</translation>
    </message>
    <message>
        <source>Start without a window when &quot;Keep running in the background&quot; is on (the login launcher passes this); otherwise the window opens as usual.</source>
        <translation>Ohne Fenster starten, wenn „Im Hintergrund weiterlaufen“ eingeschaltet ist (der Anmeldestarter übergibt dies); sonst öffnet sich das Fenster wie gewohnt.</translation>
    </message>
    <message>
        <source>Displays help on commandline options.</source>
        <translation>Zeigt die Hilfe zu den Befehlszeilenoptionen.</translation>
    </message>
</context>
<context>
    <name>StandardControlCatalog</name>
    <message>
        <source>Analog video lock</source>
        <translation>Analoge Videosynchronisation</translation>
    </message>
    <message>
        <source>Analog video standard</source>
        <translation>Analoge Videonorm</translation>
    </message>
    <message>
        <source>Backlight compensation</source>
        <translation>Gegenlichtkompensation</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>Helligkeit</translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>Contrast, automatic</source>
        <translation>Kontrast, automatisch</translation>
    </message>
    <message>
        <source>Digital multiplier</source>
        <translation>Digitaler Zoomfaktor</translation>
    </message>
    <message>
        <source>Digital multiplier limit</source>
        <translation>Grenze des digitalen Zoomfaktors</translation>
    </message>
    <message>
        <source>Exposure mode</source>
        <translation>Belichtungsmodus</translation>
    </message>
    <message>
        <source>Exposure priority</source>
        <translation>Belichtungspriorität</translation>
    </message>
    <message>
        <source>Exposure time</source>
        <translation>Belichtungszeit</translation>
    </message>
    <message>
        <source>Exposure time, relative</source>
        <translation>Belichtungszeit, relativ</translation>
    </message>
    <message>
        <source>Focus range</source>
        <translation>Fokusbereich</translation>
    </message>
    <message>
        <source>Focus</source>
        <translation>Fokus</translation>
    </message>
    <message>
        <source>Focus, automatic</source>
        <translation>Fokus, automatisch</translation>
    </message>
    <message>
        <source>Focus, relative</source>
        <translation>Fokus, relativ</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>Verstärkung</translation>
    </message>
    <message>
        <source>Gamma</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>Farbton</translation>
    </message>
    <message>
        <source>Hue, automatic</source>
        <translation>Farbton, automatisch</translation>
    </message>
    <message>
        <source>Iris</source>
        <translation>Blende</translation>
    </message>
    <message>
        <source>Iris, relative</source>
        <translation>Blende, relativ</translation>
    </message>
    <message>
        <source>Pan</source>
        <translation>Schwenk</translation>
    </message>
    <message>
        <source>Pan, relative</source>
        <translation>Schwenk, relativ</translation>
    </message>
    <message>
        <source>Power line frequency</source>
        <translation>Netzfrequenz</translation>
    </message>
    <message>
        <source>Privacy shutter</source>
        <translation>Sichtschutz</translation>
    </message>
    <message>
        <source>Roll</source>
        <translation>Drehung</translation>
    </message>
    <message>
        <source>Roll, relative</source>
        <translation>Drehung, relativ</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>Sättigung</translation>
    </message>
    <message>
        <source>Scanning mode</source>
        <translation>Abtastmodus</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation>Schärfe</translation>
    </message>
    <message>
        <source>Tilt</source>
        <translation>Neigung</translation>
    </message>
    <message>
        <source>Tilt, relative</source>
        <translation>Neigung, relativ</translation>
    </message>
    <message>
        <source>White balance components, automatic</source>
        <translation>Weißabgleich-Komponenten, automatisch</translation>
    </message>
    <message>
        <source>White balance temperature</source>
        <translation>Weißabgleich-Farbtemperatur</translation>
    </message>
    <message>
        <source>White balance, automatic</source>
        <translation>Weißabgleich, automatisch</translation>
    </message>
    <message>
        <source>White balance, blue</source>
        <translation>Weißabgleich, Blau</translation>
    </message>
    <message>
        <source>White balance, red</source>
        <translation>Weißabgleich, Rot</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Zoom, relative</source>
        <translation>Zoom, relativ</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Manuell</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>Shutter priority</source>
        <translation>Zeitpriorität</translation>
    </message>
    <message>
        <source>Aperture priority</source>
        <translation>Blendenpriorität</translation>
    </message>
    <message>
        <source>Interlaced</source>
        <translation>Zeilensprung</translation>
    </message>
    <message>
        <source>Progressive</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <source>Full range</source>
        <translation>Gesamter Bereich</translation>
    </message>
    <message>
        <source>Macro</source>
        <translation>Makro</translation>
    </message>
    <message>
        <source>People</source>
        <translation>Personen</translation>
    </message>
    <message>
        <source>Scene</source>
        <translation>Szene</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>50 Hz</source>
        <translation>50 Hz</translation>
    </message>
    <message>
        <source>60 Hz</source>
        <translation>60 Hz</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>NTSC 525/60</source>
        <translation>NTSC 525/60</translation>
    </message>
    <message>
        <source>PAL 625/50</source>
        <translation>PAL 625/50</translation>
    </message>
    <message>
        <source>SECAM 625/50</source>
        <translation>SECAM 625/50</translation>
    </message>
    <message>
        <source>NTSC 625/50</source>
        <translation>NTSC 625/50</translation>
    </message>
    <message>
        <source>PAL 525/60</source>
        <translation>PAL 525/60</translation>
    </message>
    <message>
        <source>Locked</source>
        <translation>Synchronisiert</translation>
    </message>
    <message>
        <source>Not locked</source>
        <translation>Nicht synchronisiert</translation>
    </message>
</context>
</TS>
