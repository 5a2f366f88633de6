<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>tallow::ComparisonView</name>
    <message>
        <source>removed</source>
        <translation>entfernt</translation>
    </message>
    <message>
        <source>added</source>
        <translation>hinzugefügt</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>geändert</translation>
    </message>
    <message>
        <source>moved</source>
        <translation>verschoben</translation>
    </message>
    <message>
        <source>
... (%1 of %2 bytes)</source>
        <extracomment>%1 bytes of %2 are shown</extracomment>
        <translation>
... (%1 von %2 Bytes)</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>A #</source>
        <translation>A-Nr.</translation>
    </message>
    <message>
        <source>B #</source>
        <translation>B-Nr.</translation>
    </message>
    <message>
        <source>What</source>
        <translation>Was</translation>
    </message>
    <message>
        <source>payload</source>
        <translation>Nutzdaten</translation>
    </message>
    <message>
        <source> (length %1 -&gt; %2)</source>
        <extracomment>Payload lengths in bytes: %1 in A, %2 in B</extracomment>
        <translation> (Länge %1 -&gt; %2)</translation>
    </message>
    <message>
        <source>flags 0x%1 -&gt; 0x%2</source>
        <extracomment>Flags words in hex: %1 in A, %2 in B; keep 0x</extracomment>
        <translation>Flags 0x%1 -&gt; 0x%2</translation>
    </message>
    <message>
        <source>offset</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>All differences</source>
        <translation>Alle Unterschiede</translation>
    </message>
    <message>
        <source>Changed</source>
        <translation>Geändert</translation>
    </message>
    <message>
        <source>Removed (only in A)</source>
        <translation>Entfernt (nur in A)</translation>
    </message>
    <message>
        <source>Added (only in B)</source>
        <translation>Hinzugefügt (nur in B)</translation>
    </message>
    <message>
        <source>Show differences of kind</source>
        <translation>Unterschiede dieser Art zeigen</translation>
    </message>
    <message>
        <source>&amp;Show:</source>
        <translation>&amp;Zeigen:</translation>
    </message>
    <message>
        <source>&amp;Take B&apos;s version</source>
        <translation>Fassung von B &amp;übernehmen</translation>
    </message>
    <message>
        <source>Give the open document B&apos;s state of the chosen record (one undoable step)</source>
        <translation>Dem offenen Dokument den Stand von B für den gewählten Datensatz geben (ein Schritt, rückgängig zu machen)</translation>
    </message>
    <message>
        <source>Close compariso&amp;n</source>
        <translation>Vergleich &amp;schließen</translation>
    </message>
    <message>
        <source>Differences</source>
        <translation>Unterschiede</translation>
    </message>
    <message>
        <source>Atoms</source>
        <translation>Atome</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Hex</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <extracomment>The accessible name of one side of a pane: %1 is the pane (Atoms, Text, Hex), %2 the side, A or B</extracomment>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>Comparing again…</source>
        <translation>Erneuter Vergleich…</translation>
    </message>
    <message>
        <source>A: the open document; B: %1
</source>
        <extracomment>%1 is the file name of the database compared with</extracomment>
        <translation>A: das offene Dokument; B: %1
</translation>
    </message>
    <message>
        <source>
The two hold the same records.</source>
        <translation>
Beide enthalten dieselben Datensätze.</translation>
    </message>
    <message>
        <source>A: idx %1 (gid %2)</source>
        <extracomment>%1 is the record index in A, %2 its gid</extracomment>
        <translation>A: idx %1 (gid %2)</translation>
    </message>
    <message>
        <source>A: (not held)</source>
        <translation>A: (nicht enthalten)</translation>
    </message>
    <message>
        <source>B: idx %1 (gid %2)</source>
        <extracomment>%1 is the record index in B, %2 its gid</extracomment>
        <translation>B: idx %1 (gid %2)</translation>
    </message>
    <message>
        <source>B: (not held)</source>
        <translation>B: (nicht enthalten)</translation>
    </message>
    <message>
        <source>(not an atom record)</source>
        <translation>(kein Atom-Datensatz)</translation>
    </message>
    <message>
        <source>(not a text record)</source>
        <translation>(kein Text-Datensatz)</translation>
    </message>
</context>
<context>
    <name>tallow::LineView</name>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
</context>
<context>
    <name>tallow::MainWindow</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Cancelling…</source>
        <translation>Wird abgebrochen…</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>About &amp;Qt</source>
        <translation>Über &amp;Qt</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>Ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>Export &amp;table (CSV/JSON)...</source>
        <translation>&amp;Tabelle exportieren (CSV/JSON)...</translation>
    </message>
    <message>
        <source>Save As AOL &amp;4.0 (down-convert)...</source>
        <translation>Als AOL &amp;4.0 speichern (herabstufen)...</translation>
    </message>
    <message>
        <source>Export re&amp;cords to .idx...</source>
        <translation>&amp;Datensätze als .idx exportieren...</translation>
    </message>
    <message>
        <source>E&amp;xtract records...</source>
        <translation>Datensätze e&amp;xtrahieren...</translation>
    </message>
    <message>
        <source>Export as SQ&amp;Lite...</source>
        <translation>Als SQ&amp;Lite exportieren...</translation>
    </message>
    <message>
        <source>&amp;Pack folder...</source>
        <translation>Ordner &amp;packen...</translation>
    </message>
    <message>
        <source>&amp;Merge files into current...</source>
        <translation>&amp;Mit Dateien zusammenführen...</translation>
    </message>
    <message>
        <source>&amp;Harvest newer DB into current...</source>
        <translation>Inhalte einer neueren DB &amp;holen...</translation>
    </message>
    <message>
        <source>Compare &amp;with...</source>
        <translation>&amp;Vergleichen mit...</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Add record...</source>
        <translation>Datensatz &amp;hinzufügen...</translation>
    </message>
    <message>
        <source>&amp;Delete record</source>
        <translation>Datensatz &amp;löschen</translation>
    </message>
    <message>
        <source>Edit &amp;flags...</source>
        <translation>&amp;Flags bearbeiten...</translation>
    </message>
    <message>
        <source>Record &amp;note...</source>
        <translation>&amp;Notiz zum Datensatz...</translation>
    </message>
    <message>
        <source>Replace da&amp;ta...</source>
        <translation>Daten &amp;ersetzen...</translation>
    </message>
    <message>
        <source>&amp;Export data...</source>
        <translation>Daten e&amp;xportieren...</translation>
    </message>
    <message>
        <source>&amp;Copy rows</source>
        <translation>Zeilen &amp;kopieren</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>  Fi&amp;lter: </source>
        <translation>  Fi&amp;lter: </translation>
    </message>
    <message>
        <source>search: text, gid dec/0xhex, type, note, bytes (&quot;8c 16&quot;), atom #</source>
        <translation>Suche: Text, gid dez./0xhex, Typ, Notiz, Bytes (&quot;8c 16&quot;), Atom-Nr.</translation>
    </message>
    <message>
        <source>  T&amp;ype: </source>
        <translation>  T&amp;yp: </translation>
    </message>
    <message>
        <source>all</source>
        <translation>alle</translation>
    </message>
    <message>
        <source>atoms (a)</source>
        <translation>Atome (a)</translation>
    </message>
    <message>
        <source>picture (p)</source>
        <translation>Bild (p)</translation>
    </message>
    <message>
        <source>text (t)</source>
        <translation>Text (t)</translation>
    </message>
    <message>
        <source>binary (b)</source>
        <translation>binär (b)</translation>
    </message>
    <message>
        <source>list (l)</source>
        <translation>Liste (l)</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Sort</source>
        <translation>&amp;Sortieren</translation>
    </message>
    <message>
        <source>&amp;Natural (file) order</source>
        <translation>&amp;Natürliche Reihenfolge (Datei)</translation>
    </message>
    <message>
        <source>By &amp;type</source>
        <translation>Nach &amp;Typ</translation>
    </message>
    <message>
        <source>By &amp;GID</source>
        <translation>Nach &amp;GID</translation>
    </message>
    <message>
        <source>By GID &amp;descending</source>
        <translation>Nach GID &amp;absteigend</translation>
    </message>
    <message>
        <source>By &amp;length (largest)</source>
        <translation>Nach &amp;Länge (größte zuerst)</translation>
    </message>
    <message>
        <source>By n&amp;ote</source>
        <translation>Nach N&amp;otiz</translation>
    </message>
    <message>
        <source>Type &amp;first</source>
        <translation>Typ &amp;zuerst</translation>
    </message>
    <message>
        <source>By %1 first</source>
        <extracomment>Sort menu item: %1 is a record type name (atoms, picture, ...)</extracomment>
        <translation>%1 zuerst</translation>
    </message>
    <message>
        <source>&amp;Filter records</source>
        <translation>Datensätze &amp;filtern</translation>
    </message>
    <message>
        <source>&amp;Go to record...</source>
        <translation>&amp;Gehe zu Datensatz...</translation>
    </message>
    <message>
        <source>Reader &amp;issues...</source>
        <translation>Lese&amp;probleme...</translation>
    </message>
    <message>
        <source>&amp;Zoom In</source>
        <translation>&amp;Vergrößern</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Ver&amp;kleinern</translation>
    </message>
    <message>
        <source>&amp;Actual Size</source>
        <translation>&amp;Originalgröße</translation>
    </message>
    <message>
        <source>Fit &amp;Pictures to Window</source>
        <translation>&amp;Bilder an Fenster anpassen</translation>
    </message>
    <message>
        <source>(no image)</source>
        <translation>(kein Bild)</translation>
    </message>
    <message>
        <source>Atoms</source>
        <translation>Atome</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Hex</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>No file loaded.</source>
        <translation>Keine Datei geladen.</translation>
    </message>
    <message>
        <source>About Tallowmere</source>
        <translation>Über Tallowmere</translation>
    </message>
    <message>
        <source>Tallowmere %1

Edits and inspects AOL client record databases (AOLDB-25 files such as main.idx).

Copyright © The Tallowmere developers
Licence: MIT

Built with Qt %2.</source>
        <extracomment>%1 is the program&apos;s version, %2 the version of Qt</extracomment>
        <translation>Tallowmere %1

Bearbeitet und untersucht Datensatz-Datenbanken des AOL-Clients (AOLDB-25-Dateien wie main.idx).

Copyright © Die Tallowmere-Entwickler
Lizenz: MIT

Erstellt mit Qt %2.</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(keine)</translation>
    </message>
    <message>
        <source>&amp;Clear list</source>
        <translation>Liste &amp;leeren</translation>
    </message>
    <message>
        <source>The filter was cleared to show record %1.</source>
        <extracomment>%1 is a record index</extracomment>
        <translation>Der Filter wurde geleert, um Datensatz %1 zu zeigen.</translation>
    </message>
    <message>
        <source>Go to record</source>
        <translation>Gehe zu Datensatz</translation>
    </message>
    <message>
        <source>Open a database first.</source>
        <translation>Bitte zuerst eine Datenbank öffnen.</translation>
    </message>
    <message>
        <source>Record index (0 to %1), or gid as 0x followed by hex digits:</source>
        <extracomment>%1 is the highest record index; keep 0x</extracomment>
        <translation>Datensatz-Index (0 bis %1) oder gid als 0x mit Hex-Ziffern:</translation>
    </message>
    <message>
        <source>Not a gid: %1</source>
        <extracomment>%1 is what the user typed</extracomment>
        <translation>Keine gid: %1</translation>
    </message>
    <message>
        <source>No record has gid %1.</source>
        <extracomment>%1 is a gid in hex</extracomment>
        <translation>Kein Datensatz hat die gid %1.</translation>
    </message>
    <message>
        <source>Not a record index or a gid: %1</source>
        <extracomment>%1 is what the user typed</extracomment>
        <translation>Weder Datensatz-Index noch gid: %1</translation>
    </message>
    <message>
        <source>No record %1: the database has %2 records.</source>
        <extracomment>%1 is the index asked for, %2 the number of records</extracomment>
        <translation>Kein Datensatz %1: Die Datenbank hat %2 Datensätze.</translation>
    </message>
    <message>
        <source>Reader issues</source>
        <translation>Leseprobleme</translation>
    </message>
    <message>
        <source>No record starts at or after position %1.</source>
        <extracomment>%1 is a byte position in the file</extracomment>
        <translation>Kein Datensatz beginnt an oder nach Position %1.</translation>
    </message>
    <message>
        <source>Export table</source>
        <translation>Tabelle exportieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;JSON files (*.json);;All files (*)</source>
        <translation>CSV-Dateien (*.csv);;JSON-Dateien (*.json);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Exporting %1…</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>%1 wird exportiert…</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>Export fehlgeschlagen</translation>
    </message>
    <message>
        <source>Could not write %1</source>
        <extracomment>%1 is a file path</extracomment>
        <translation>%1 konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>Vergleichen</translation>
    </message>
    <message>
        <source>Take B&apos;s version of %1</source>
        <extracomment>Undo step: %1 names a record</extracomment>
        <translation>Fassung von B übernehmen: %1</translation>
    </message>
    <message>
        <source>Choose a database to compare with</source>
        <translation>Datenbank zum Vergleichen wählen</translation>
    </message>
    <message>
        <source>AOL databases (*.idx);;All files (*)</source>
        <translation>AOL-Datenbanken (*.idx);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Reading %1…</source>
        <extracomment>%1 is a file name
----------
%1 is a file name or a number of files</extracomment>
        <translation>%1 wird gelesen…</translation>
    </message>
    <message>
        <source>Comparing with %1…</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>Vergleich mit %1…</translation>
    </message>
    <message>
        <source>Compared with %1</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>Mit %1 verglichen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>%1 was changed by another program after it was opened here.</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>%1 wurde von einem anderen Programm geändert, nachdem es hier geöffnet wurde.</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Überschreiben</translation>
    </message>
    <message>
        <source>Save As…</source>
        <translation>Speichern unter…</translation>
    </message>
    <message>
        <source>%1 was removed or renamed by another program.</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>%1 wurde von einem anderen Programm entfernt oder umbenannt.</translation>
    </message>
    <message>
        <source>%1 was changed by another program and has been read again.</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>%1 wurde von einem anderen Programm geändert und neu eingelesen.</translation>
    </message>
    <message>
        <source>%1 was changed by another program and could not be read again: %2</source>
        <extracomment>%1 is a file name, %2 the reason the system gave</extracomment>
        <translation>%1 wurde von einem anderen Programm geändert und konnte nicht neu eingelesen werden: %2</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Neu laden</translation>
    </message>
    <message>
        <source>Discard your unsaved edits and read %1 again as the other program left it?</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>Ungespeicherte Änderungen verwerfen und %1 so neu einlesen, wie das andere Programm es hinterlassen hat?</translation>
    </message>
    <message>
        <source>Read %1 again; your edits were discarded.</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>%1 neu eingelesen; Ihre Änderungen wurden verworfen.</translation>
    </message>
    <message>
        <source>File changed on disk</source>
        <translation>Datei auf der Festplatte geändert</translation>
    </message>
    <message>
        <source>The file was changed by another program.</source>
        <translation>Die Datei wurde von einem anderen Programm geändert.</translation>
    </message>
    <message>
        <source>&amp;Reload</source>
        <translation>&amp;Neu laden</translation>
    </message>
    <message>
        <source>Read the file again, discarding the unsaved edits</source>
        <translation>Die Datei neu einlesen und ungespeicherte Änderungen verwerfen</translation>
    </message>
    <message>
        <source>&amp;Keep mine</source>
        <translation>&amp;Meine behalten</translation>
    </message>
    <message>
        <source>Go on with the edits here; saving will ask before it overwrites</source>
        <translation>Hier weiterarbeiten; Speichern fragt vor dem Überschreiben nach</translation>
    </message>
    <message>
        <source>
Not a known option. To open a file of this name, use ./%1.</source>
        <extracomment>%1 is the file name given on the command line, which starts with a dash</extracomment>
        <translation>
Keine bekannte Option. Um eine Datei dieses Namens zu öffnen, ./%1 angeben.</translation>
    </message>
    <message>
        <source>Open failed</source>
        <translation>Öffnen fehlgeschlagen</translation>
    </message>
    <message>
        <source>Opening %1…</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>%1 wird geöffnet…</translation>
    </message>
    <message>
        <source>Open AOL database</source>
        <translation>AOL-Datenbank öffnen</translation>
    </message>
    <message>
        <source>AOL databases (*.idx *.ind main.* MAIN.*);;All files (*)</source>
        <translation>AOL-Datenbanken (*.idx *.ind main.* MAIN.*);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Unsaved changes</source>
        <translation>Ungespeicherte Änderungen</translation>
    </message>
    <message>
        <source>This database has unsaved edits. Save before continuing?</source>
        <translation>Diese Datenbank hat ungespeicherte Änderungen. Vor dem Fortfahren speichern?</translation>
    </message>
    <message>
        <source>Save AOL database as</source>
        <translation>AOL-Datenbank speichern unter</translation>
    </message>
    <message>
        <source>Saving %1…</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>%1 wird gespeichert…</translation>
    </message>
    <message>
        <source>Save failed</source>
        <translation>Speichern fehlgeschlagen</translation>
    </message>
    <message>
        <source>Saved %1</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>%1 gespeichert</translation>
    </message>
    <message>
        <source>  (backup: %1)</source>
        <extracomment>%1 is the backup&apos;s file name</extracomment>
        <translation>  (Sicherung: %1)</translation>
    </message>
    <message>
        <source>(no file)</source>
        <translation>(keine Datei)</translation>
    </message>
    <message>
        <source>%1%2 - Tallowmere</source>
        <extracomment>Window title: %1 is * while there are unsaved edits, %2 the file name</extracomment>
        <translation>%1%2 - Tallowmere</translation>
    </message>
    <message>
        <source>%1 left the note of %2 as it is: it was changed in %3 after this window wrote it.</source>
        <extracomment>%1 is Undo or Redo, %2 names a record, %3 the notes file</extracomment>
        <translation>%1 hat die Notiz von %2 unverändert gelassen: Sie wurde in %3 geändert, nachdem dieses Fenster sie geschrieben hatte.</translation>
    </message>
    <message>
        <source>The system gave no reason.</source>
        <translation>Das System nannte keinen Grund.</translation>
    </message>
    <message>
        <source>The notes stay in this window and are written with the next note change that can be saved.</source>
        <translation>Die Notizen bleiben in diesem Fenster und werden mit der nächsten speicherbaren Notizänderung geschrieben.</translation>
    </message>
    <message>
        <source>Notes not saved</source>
        <translation>Notizen nicht gespeichert</translation>
    </message>
    <message>
        <source>&amp;Note for record %1 (kept in %2, searchable from the Filter box; empty removes the note):</source>
        <extracomment>%1 names a record, %2 is the notes file; keep one &amp; as the access key</extracomment>
        <translation>&amp;Notiz zu Datensatz %1 (gespeichert in %2, über das Filterfeld durchsuchbar; leer entfernt die Notiz):</translation>
    </message>
    <message>
        <source>Record note</source>
        <translation>Notiz zum Datensatz</translation>
    </message>
    <message>
        <source>The note contains a backslash followed by n (\n). The notes file reads that pair as a line break, so after the database is reopened the note will show a line break there instead.

Save the note as it is?</source>
        <translation>Die Notiz enthält einen Backslash gefolgt von n (\n). Die Notizdatei liest dieses Paar als Zeilenumbruch, daher zeigt die Notiz nach erneutem Öffnen der Datenbank dort einen Zeilenumbruch.

Notiz trotzdem so speichern?</translation>
    </message>
    <message>
        <source>Revert to Saved</source>
        <translation>Gespeicherten Stand wiederherstellen</translation>
    </message>
    <message>
        <source>Discard all unsaved changes and reload %1 from disk?</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>Alle ungespeicherten Änderungen verwerfen und %1 neu von der Festplatte laden?</translation>
    </message>
    <message>
        <source>It is not a regular file (a device, a pipe or a socket), so it cannot be a record&apos;s data.</source>
        <translation>Es ist keine reguläre Datei (ein Gerät, eine Pipe oder ein Socket) und kann daher nicht die Daten eines Datensatzes sein.</translation>
    </message>
    <message>
        <source>It is larger than a record can hold (%1 bytes).</source>
        <extracomment>%1 is the largest payload size in bytes</extracomment>
        <translation>Sie ist größer, als ein Datensatz fassen kann (%1 Bytes).</translation>
    </message>
    <message>
        <source>There is not enough memory to read it.</source>
        <translation>Zum Lesen reicht der Speicher nicht.</translation>
    </message>
    <message>
        <source>Cannot read %1</source>
        <extracomment>%1 is a file name and the reason it cannot be read</extracomment>
        <translation>%1 kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>The record is stored coded; the file is taken as its decoded content.</source>
        <translation>Der Datensatz ist kodiert gespeichert; die Datei wird als sein dekodierter Inhalt genommen.</translation>
    </message>
    <message>
        <source>Add record</source>
        <translation>Datensatz hinzufügen</translation>
    </message>
    <message>
        <source>GID (decimal or 0x-hex):</source>
        <translation>GID (dezimal oder 0x-hex):</translation>
    </message>
    <message>
        <source>Invalid GID.</source>
        <translation>Ungültige GID.</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Typ:</translation>
    </message>
    <message>
        <source>Text:</source>
        <translation>Text:</translation>
    </message>
    <message>
        <source>Record data (cancel for empty)</source>
        <translation>Daten des Datensatzes (Abbrechen für leer)</translation>
    </message>
    <message>
        <source>GID 0x%1 already exists (idx %2). Replace its data?</source>
        <extracomment>%1 is a gid in hex digits (after 0x), %2 the record index</extracomment>
        <translation>GID 0x%1 existiert bereits (idx %2). Daten ersetzen?</translation>
    </message>
    <message>
        <source>Delete record idx %1 (gid 0x%2)?</source>
        <extracomment>%1 is a record index, %2 its gid in hex digits (after 0x)</extracomment>
        <translation>Datensatz idx %1 (gid 0x%2) löschen?</translation>
    </message>
    <message>
        <source>Delete %1 records?</source>
        <extracomment>%1 is a number of records (two or more)</extracomment>
        <translation>%1 Datensätze löschen?</translation>
    </message>
    <message>
        <source>
… and %1 more</source>
        <extracomment>%1 is the number of records not listed above</extracomment>
        <translation>
… und %1 weitere</translation>
    </message>
    <message>
        <source>Delete record</source>
        <translation>Datensatz löschen</translation>
    </message>
    <message>
        <source>Edit flags</source>
        <translation>Flags bearbeiten</translation>
    </message>
    <message>
        <source>Flags word (hex) for record %1.
Low byte = type char; bits 8-13 = comp/enc/del/exp/dod/perm.</source>
        <extracomment>%1 names a record; the flag names are the file format&apos;s own and stay as they are</extracomment>
        <translation>Flag-Wort (hex) für Datensatz %1.
Niedriges Byte = Typzeichen; Bits 8-13 = comp/enc/del/exp/dod/perm.</translation>
    </message>
    <message>
        <source>Invalid hex value.</source>
        <translation>Ungültiger Hex-Wert.</translation>
    </message>
    <message>
        <source>Replace data of record %1 from file</source>
        <extracomment>%1 names a record</extracomment>
        <translation>Daten von Datensatz %1 aus Datei ersetzen</translation>
    </message>
    <message>
        <source>Replace data</source>
        <translation>Daten ersetzen</translation>
    </message>
    <message>
        <source>Export record payload</source>
        <translation>Nutzdaten des Datensatzes exportieren</translation>
    </message>
    <message>
        <source>Export data</source>
        <translation>Daten exportieren</translation>
    </message>
    <message>
        <source>Cannot write %1</source>
        <extracomment>%1 is a file path</extracomment>
        <translation>%1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Exported %1</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>%1 exportiert</translation>
    </message>
    <message>
        <source>Export records</source>
        <translation>Datensätze exportieren</translation>
    </message>
    <message>
        <source>The %1 selected records</source>
        <extracomment>A choice: %1 is the number of selected records</extracomment>
        <translation>Die %1 ausgewählten Datensätze</translation>
    </message>
    <message>
        <source>The range %1</source>
        <extracomment>A choice: %1 is a range of record indexes such as 3-9</extracomment>
        <translation>Den Bereich %1</translation>
    </message>
    <message>
        <source>Export the %1 selected records, or the range %2?</source>
        <extracomment>%1 is the number of selected records, %2 the range of indexes they span</extracomment>
        <translation>Die %1 ausgewählten Datensätze exportieren oder den Bereich %2?</translation>
    </message>
    <message>
        <source>First record index (0 – %1):</source>
        <extracomment>%1 is the highest record index</extracomment>
        <translation>Erster Datensatz-Index (0 – %1):</translation>
    </message>
    <message>
        <source>Last record index (%1 – %2):</source>
        <extracomment>%1 is the first index chosen, %2 the highest record index</extracomment>
        <translation>Letzter Datensatz-Index (%1 – %2):</translation>
    </message>
    <message>
        <source>the %1 selected records</source>
        <extracomment>Part of a sentence: %1 is the number of selected records</extracomment>
        <translation>die %1 ausgewählten Datensätze</translation>
    </message>
    <message>
        <source>records %1–%2</source>
        <extracomment>Part of a sentence: %1 and %2 are record indexes</extracomment>
        <translation>Datensätze %1–%2</translation>
    </message>
    <message>
        <source>Export records to .idx</source>
        <translation>Datensätze als .idx exportieren</translation>
    </message>
    <message>
        <source>%1 is the database open in this window.

Replace it with %2 only? The window will then show the file as written.</source>
        <extracomment>%1 is a file name, %2 says which records (the selected records or a range)</extracomment>
        <translation>%1 ist die in diesem Fenster geöffnete Datenbank.

Sie nur durch %2 ersetzen? Das Fenster zeigt dann die Datei, wie sie geschrieben wurde.</translation>
    </message>
    <message>
        <source>

Unsaved edits that the new file leaves out will be lost.</source>
        <translation>

Ungespeicherte Änderungen, die die neue Datei nicht enthält, gehen verloren.</translation>
    </message>
    <message>
        <source>Filtering records…</source>
        <translation>Datensätze werden gefiltert…</translation>
    </message>
    <message>
        <source>Sorting records…</source>
        <translation>Datensätze werden sortiert…</translation>
    </message>
    <message>
        <source>Updating the table…</source>
        <translation>Tabelle wird aktualisiert…</translation>
    </message>
    <message>
        <source>Exporting records…</source>
        <translation>Datensätze werden exportiert…</translation>
    </message>
    <message>
        <source>It may still hold the notes of the database that was there before.</source>
        <translation>Sie kann noch die Notizen der Datenbank enthalten, die vorher dort lag.</translation>
    </message>
    <message>
        <source>Exported %1 to %2</source>
        <extracomment>%1 says which records were exported, %2 is a file name</extracomment>
        <translation>Exportiert: %1 nach %2</translation>
    </message>
    <message>
        <source>Exported records %1–%2 (%3) to %4</source>
        <extracomment>%1 and %2 are record indexes, %3 the number of records, %4 a file name</extracomment>
        <translation>Datensätze %1–%2 (%3) nach %4 exportiert</translation>
    </message>
    <message>
        <source>Extract records</source>
        <translation>Datensätze extrahieren</translation>
    </message>
    <message>
        <source>Extract records into folder</source>
        <translation>Datensätze in Ordner extrahieren</translation>
    </message>
    <message>
        <source>Files other programs open (pictures as PNG, texts as UTF-8)</source>
        <translation>Dateien für andere Programme (Bilder als PNG, Texte als UTF-8)</translation>
    </message>
    <message>
        <source>Original bytes (for editing and packing back)</source>
        <translation>Originale Bytes (zum Bearbeiten und Zurückpacken)</translation>
    </message>
    <message>
        <source>Write each record as:</source>
        <translation>Jeden Datensatz schreiben als:</translation>
    </message>
    <message>
        <source>The folder %1 is not empty.
Write the files into it anyway? Files of the same names are replaced.</source>
        <extracomment>%1 is a folder</extracomment>
        <translation>Der Ordner %1 ist nicht leer.
Die Dateien trotzdem hineinschreiben? Gleichnamige Dateien werden ersetzt.</translation>
    </message>
    <message>
        <source>Extracting %1 records...</source>
        <extracomment>%1 is a number of records</extracomment>
        <translation>%1 Datensätze werden extrahiert...</translation>
    </message>
    <message>
        <source>there is not enough memory to extract the records</source>
        <translation>der Speicher reicht nicht, um die Datensätze zu extrahieren</translation>
    </message>
    <message>
        <source>Extraction cancelled: %1 of %2 records written to %3</source>
        <extracomment>%1 records of %2 were written into the folder %3</extracomment>
        <translation>Extrahieren abgebrochen: %1 von %2 Datensätzen nach %3 geschrieben</translation>
    </message>
    <message>
        <source>Extracted %1 records to %2</source>
        <extracomment>%1 is a number of records, %2 a folder</extracomment>
        <translation>%1 Datensätze nach %2 extrahiert</translation>
    </message>
    <message>
        <source>Export as SQLite</source>
        <translation>Als SQLite exportieren</translation>
    </message>
    <message>
        <source>SQLite databases (*.sqlite *.db);;All files (*)</source>
        <translation>SQLite-Datenbanken (*.sqlite *.db);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Exporting %1 records...</source>
        <extracomment>%1 is a number of records</extracomment>
        <translation>%1 Datensätze werden exportiert...</translation>
    </message>
    <message>
        <source>there is not enough memory to export the records</source>
        <translation>der Speicher reicht nicht, um die Datensätze zu exportieren</translation>
    </message>
    <message>
        <source>SQLite export cancelled; nothing written</source>
        <translation>SQLite-Export abgebrochen; nichts geschrieben</translation>
    </message>
    <message>
        <source>Exported %1 records to %2</source>
        <extracomment>%1 is a number of records, %2 a file name</extracomment>
        <translation>%1 Datensätze nach %2 exportiert</translation>
    </message>
    <message>
        <source>Not enough memory to show this record.</source>
        <translation>Zu wenig Speicher, um diesen Datensatz zu zeigen.</translation>
    </message>
    <message>
        <source>No record selected.</source>
        <translation>Kein Datensatz ausgewählt.</translation>
    </message>
    <message>
        <source>(not an atom record)</source>
        <translation>(kein Atom-Datensatz)</translation>
    </message>
    <message>
        <source>(not a text record)</source>
        <translation>(kein Text-Datensatz)</translation>
    </message>
    <message>
        <source>Find in &amp;Pane...</source>
        <translation>Im &amp;Bereich suchen...</translation>
    </message>
    <message>
        <source>Find Ne&amp;xt in Pane</source>
        <translation>Nä&amp;chster Treffer im Bereich</translation>
    </message>
    <message>
        <source>Find Prev&amp;ious in Pane</source>
        <translation>&amp;Vorheriger Treffer im Bereich</translation>
    </message>
    <message>
        <source>Clear filter</source>
        <translation>Filter leeren</translation>
    </message>
    <message>
        <source>Record type</source>
        <translation>Datensatztyp</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>Datensätze</translation>
    </message>
    <message>
        <source>Inspector</source>
        <translation>Inspektor</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>Merge</source>
        <translation>Zusammenführen</translation>
    </message>
    <message>
        <source>Choose databases to merge INTO the current one</source>
        <translation>Datenbanken wählen, die IN die aktuelle zusammengeführt werden</translation>
    </message>
    <message>
        <source>first  (current + earlier files win)</source>
        <translation>erste  (aktuelle + frühere Dateien gewinnen)</translation>
    </message>
    <message>
        <source>last   (later files override)</source>
        <translation>letzte  (spätere Dateien überschreiben)</translation>
    </message>
    <message>
        <source>Merge policy</source>
        <translation>Regel beim Zusammenführen</translation>
    </message>
    <message>
        <source>On a gid collision, which record wins?</source>
        <translation>Welcher Datensatz gewinnt, wenn eine gid mehrfach vorkommt?</translation>
    </message>
    <message>
        <source>%1 files</source>
        <extracomment>%1 is a number of files (two or more)</extracomment>
        <translation>%1 Dateien</translation>
    </message>
    <message>
        <source>Skipping %1:
%2</source>
        <extracomment>%1 is a file path, %2 why it could not be read</extracomment>
        <translation>%1 wird übersprungen:
%2</translation>
    </message>
    <message>
        <source>The file could not be read; nothing was merged.</source>
        <translation>Die Datei konnte nicht gelesen werden; nichts wurde zusammengeführt.</translation>
    </message>
    <message>
        <source>None of the %1 files could be read; nothing was merged.</source>
        <extracomment>%1 is a number of files (two or more)</extracomment>
        <translation>Keine der %1 Dateien konnte gelesen werden; nichts wurde zusammengeführt.</translation>
    </message>
    <message>
        <source>Merging…</source>
        <translation>Wird zusammengeführt…</translation>
    </message>
    <message>
        <source>Merge %1</source>
        <extracomment>Undo step: %1 is a file name</extracomment>
        <translation>%1 zusammenführen</translation>
    </message>
    <message>
        <source>Merge %1 files</source>
        <extracomment>Undo step: %1 is a number of files</extracomment>
        <translation>%1 Dateien zusammenführen</translation>
    </message>
    <message>
        <source>Merge complete</source>
        <translation>Zusammenführen abgeschlossen</translation>
    </message>
    <message>
        <source>Result: %1 unique records (was part of %2 inputs).
Collisions: %3, genuine conflicts: %4.

Review and Save to write the merged database.</source>
        <extracomment>%1 records in the result, %2 inputs, %3 gids found in more than one input, %4 of them with different content</extracomment>
        <translation>Ergebnis: %1 eindeutige Datensätze (aus %2 Eingaben).
Kollisionen: %3, echte Konflikte: %4.

Prüfen und Speichern, um die zusammengeführte Datenbank zu schreiben.</translation>
    </message>
    <message>
        <source>Harvest</source>
        <translation>Übernahme</translation>
    </message>
    <message>
        <source>Open the target 4.0 database first; the newer DB&apos;s content is harvested into it.</source>
        <translation>Zuerst die 4.0-Zieldatenbank öffnen; der Inhalt der neueren DB wird in sie übernommen.</translation>
    </message>
    <message>
        <source>Choose a newer (8.0/9.x) database to harvest content FROM</source>
        <translation>Neuere Datenbank (8.0/9.x) wählen, AUS der Inhalte übernommen werden</translation>
    </message>
    <message>
        <source>keep current (4.0 records win on collision)</source>
        <translation>aktuelle behalten (4.0-Datensätze gewinnen bei Kollision)</translation>
    </message>
    <message>
        <source>overwrite (harvested newer records win)</source>
        <translation>überschreiben (übernommene neuere Datensätze gewinnen)</translation>
    </message>
    <message>
        <source>Harvest collision policy</source>
        <translation>Regel bei Kollisionen der Übernahme</translation>
    </message>
    <message>
        <source>When a gid exists in both, which record wins?</source>
        <translation>Welcher Datensatz gewinnt, wenn eine gid in beiden vorkommt?</translation>
    </message>
    <message>
        <source>Harvesting…</source>
        <translation>Inhalte werden übernommen…</translation>
    </message>
    <message>
        <source>Harvest %1</source>
        <extracomment>Undo step: %1 is a file name</extracomment>
        <translation>Übernahme aus %1</translation>
    </message>
    <message>
        <source>Harvest complete</source>
        <translation>Übernahme abgeschlossen</translation>
    </message>
    <message>
        <source>Harvested %1 of %2 source records (%3 images lifted to pictures).
Current DB: %4 -&gt; %5 records.

Review and Save to write the result.</source>
        <extracomment>%1 records kept of %2 read, %3 of them turned into pictures; the database went from %4 to %5 records</extracomment>
        <translation>%1 von %2 Quelldatensätzen übernommen (%3 Grafiken zu Bildern gemacht).
Aktuelle DB: %4 -&gt; %5 Datensätze.

Prüfen und Speichern, um das Ergebnis zu schreiben.</translation>
    </message>
    <message>
        <source>Save As AOL 4.0</source>
        <translation>Als AOL 4.0 speichern</translation>
    </message>
    <message>
        <source>Harvest only — drop opaque 8/9.x binary (true down-convert)</source>
        <translation>Nur übernehmen — undurchsichtige 8/9.x-Binärdaten weglassen (echtes Herabstufen)</translation>
    </message>
    <message>
        <source>Keep everything — carry binary through unchanged (lossless)</source>
        <translation>Alles behalten — Binärdaten unverändert mitnehmen (verlustfrei)</translation>
    </message>
    <message>
        <source>Source looks like: %1

Down-convert mode:</source>
        <extracomment>%1 says which client version the database seems to come from</extracomment>
        <translation>Quelle sieht aus wie: %1

Art des Herabstufens:</translation>
    </message>
    <message>
        <source>Down-converting…</source>
        <translation>Wird herabgestuft…</translation>
    </message>
    <message>
        <source>Save AOL 4.0 database as</source>
        <translation>AOL-4.0-Datenbank speichern unter</translation>
    </message>
    <message>
        <source>%1 is the database open in this window.

Replace it with the AOL 4.0 copy? The window will then show the file as written.</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>%1 ist die in diesem Fenster geöffnete Datenbank.

Sie durch die AOL-4.0-Kopie ersetzen? Das Fenster zeigt dann die Datei, wie sie geschrieben wurde.</translation>
    </message>
    <message>
        <source>Wrote %1 (%2 records)</source>
        <extracomment>%1 is a file name, %2 a number of records</extracomment>
        <translation>%1 geschrieben (%2 Datensätze)</translation>
    </message>
    <message>
        <source>Saved AOL 4.0 copy</source>
        <translation>AOL-4.0-Kopie gespeichert</translation>
    </message>
    <message>
        <source>Down-converted %1 of %2 source records into
%3

(%4 images lifted to pictures, %5 skipped). %6</source>
        <extracomment>%1 records kept of %2, %3 the file written, %4 turned into pictures, %5 left out; %6 is a closing sentence</extracomment>
        <translation>%1 von %2 Quelldatensätzen herabgestuft nach
%3

(%4 Grafiken zu Bildern gemacht, %5 ausgelassen). %6</translation>
    </message>
    <message>
        <source>The window now shows the file as written.</source>
        <translation>Das Fenster zeigt jetzt die Datei, wie sie geschrieben wurde.</translation>
    </message>
    <message>
        <source>The working document is unchanged.</source>
        <translation>Das Arbeitsdokument ist unverändert.</translation>
    </message>
    <message>
        <source>Pack folder</source>
        <translation>Ordner packen</translation>
    </message>
    <message>
        <source>Pack folder (made by Extract records as original bytes)</source>
        <translation>Ordner packen (von „Datensätze extrahieren“ als originale Bytes erstellt)</translation>
    </message>
    <message>
        <source>Pack folder into database</source>
        <translation>Ordner in Datenbank packen</translation>
    </message>
    <message>
        <source>%1 is the database open in this window.

Replace it with the packed database? The window will then show the file as written.</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>%1 ist die in diesem Fenster geöffnete Datenbank.

Sie durch die gepackte Datenbank ersetzen? Das Fenster zeigt dann die Datei, wie sie geschrieben wurde.</translation>
    </message>
    <message>
        <source>

Unsaved edits will be lost.</source>
        <translation>

Ungespeicherte Änderungen gehen verloren.</translation>
    </message>
    <message>
        <source>Packing %1...</source>
        <extracomment>%1 is a folder</extracomment>
        <translation>%1 wird gepackt...</translation>
    </message>
    <message>
        <source>there is not enough memory to pack the folder</source>
        <translation>der Speicher reicht nicht, um den Ordner zu packen</translation>
    </message>
    <message>
        <source>Packing cancelled; nothing written</source>
        <translation>Packen abgebrochen; nichts geschrieben</translation>
    </message>
    <message>
        <source>Could not pack %1
%2</source>
        <extracomment>%1 is a folder, %2 the reason</extracomment>
        <translation>%1 konnte nicht gepackt werden
%2</translation>
    </message>
    <message>
        <source>Wrote %1 records to %2</source>
        <extracomment>%1 is a number of records, %2 a file name</extracomment>
        <translation>%1 Datensätze nach %2 geschrieben</translation>
    </message>
    <message>
        <source>Every file is as it was extracted.</source>
        <translation>Jede Datei ist so, wie sie extrahiert wurde.</translation>
    </message>
    <message>
        <source>Gave up on this picture: decoding took longer than %1 s.</source>
        <extracomment>%1 is a number of seconds</extracomment>
        <translation>Bild aufgegeben: Das Dekodieren dauerte länger als %1 s.</translation>
    </message>
    <message>
        <source>embedded %1 image inside a binary record</source>
        <extracomment>%1 is a picture format (PNG, GIF, ...)</extracomment>
        <translation>eingebettetes %1-Bild in einem Binär-Datensatz</translation>
    </message>
    <message>
        <source>%1 record</source>
        <extracomment>%1 is a picture format (PNG, GIF, ...)</extracomment>
        <translation>%1-Datensatz</translation>
    </message>
    <message>
        <source>Decoding the picture...</source>
        <translation>Bild wird dekodiert...</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>Re&amp;vert to Saved...</source>
        <translation>&amp;Gespeicherten Stand wiederherstellen...</translation>
    </message>
    <message>
        <source>Copying %1 rows…</source>
        <extracomment>%1 is a number of rows</extracomment>
        <translation>%1 Zeilen werden kopiert…</translation>
    </message>
    <message>
        <source>Not an AOLDB-25 file.</source>
        <translation>Keine AOLDB-25-Datei.</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <extracomment>Records listed: %1 shown of %2 in the database</extracomment>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>%1  |  %2 records  |  %3  |  %4 issue(s)</source>
        <extracomment>Status line: %1 file name, %2 record count, %3 the database&apos;s format, %4 number of reader issues</extracomment>
        <translation>%1  |  %2 Datensätze  |  %3  |  %4 Problem(e)</translation>
    </message>
    <message>
        <source>  |  %1 selected</source>
        <extracomment>Added to the status line: %1 is the number of selected records</extracomment>
        <translation>  |  %1 ausgewählt</translation>
    </message>
    <message>
        <source>No AOL main.idx found nearby — use File ▸ Open.</source>
        <translation>Keine AOL-main.idx in der Nähe gefunden — Datei ▸ Öffnen verwenden.</translation>
    </message>
    <message>
        <source>Auto-opened the AOL database at %1</source>
        <extracomment>%1 is a file path</extracomment>
        <translation>AOL-Datenbank automatisch geöffnet: %1</translation>
    </message>
    <message>
        <source>&amp;Theme</source>
        <translation>&amp;Design</translation>
    </message>
    <message>
        <source>&amp;System</source>
        <translation>&amp;System</translation>
    </message>
    <message>
        <source>&amp;Light</source>
        <translation>&amp;Hell</translation>
    </message>
    <message>
        <source>&amp;Dark</source>
        <translation>&amp;Dunkel</translation>
    </message>
    <message>
        <source>idx %1 (gid 0x%2)</source>
        <extracomment>Names a record in undo steps and messages: %1 is its index, %2 its gid in hex digits</extracomment>
        <translation>idx %1 (gid 0x%2)</translation>
    </message>
    <message>
        <source>Delete record %1</source>
        <extracomment>Undo step: %1 names a record</extracomment>
        <translation>Datensatz %1 löschen</translation>
    </message>
    <message>
        <source>Delete %1 records</source>
        <extracomment>Undo step: %1 is a number of records (two or more)</extracomment>
        <translation>%1 Datensätze löschen</translation>
    </message>
    <message>
        <source>Add record %1</source>
        <extracomment>Undo step: %1 names a record</extracomment>
        <translation>Datensatz %1 hinzufügen</translation>
    </message>
    <message>
        <source>Replace data of %1</source>
        <extracomment>Undo step: %1 names a record</extracomment>
        <translation>Daten von %1 ersetzen</translation>
    </message>
    <message>
        <source>Edit flags of %1</source>
        <extracomment>Undo step: %1 names a record</extracomment>
        <translation>Flags von %1 bearbeiten</translation>
    </message>
    <message>
        <source>Edit note of %1</source>
        <extracomment>Undo step: %1 names a record</extracomment>
        <translation>Notiz von %1 bearbeiten</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Exported %1 rows to %2</source>
        <extracomment>%1 is a number of rows, %2 a file name</extracomment>
        <translation>%1 Zeilen nach %2 exportiert</translation>
    </message>
    <message>
        <source>(not a picture record)</source>
        <translation>(kein Bild-Datensatz)</translation>
    </message>
</context>
<context>
    <name>tallow::PaneFindBar</name>
    <message>
        <source>Find in &amp;pane:</source>
        <translation>Im Bereich &amp;suchen:</translation>
    </message>
    <message>
        <source>Find in pane</source>
        <translation>Im Bereich suchen</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Previous match</source>
        <translation>Vorheriger Treffer</translation>
    </message>
    <message>
        <source>Previous match (Shift+F3)</source>
        <translation>Vorheriger Treffer (Umschalt+F3)</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Next match</source>
        <translation>Nächster Treffer</translation>
    </message>
    <message>
        <source>Next match (F3)</source>
        <translation>Nächster Treffer (F3)</translation>
    </message>
    <message>
        <source>Result of the search</source>
        <translation>Ergebnis der Suche</translation>
    </message>
    <message>
        <source>Close find bar</source>
        <translation>Suchleiste schließen</translation>
    </message>
    <message>
        <source>Close find bar (Escape)</source>
        <translation>Suchleiste schließen (Esc)</translation>
    </message>
    <message>
        <source>This pane has no text to search</source>
        <translation>Dieser Bereich hat keinen durchsuchbaren Text</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Nicht gefunden</translation>
    </message>
</context>
<context>
    <name>tallow::PicturePane</name>
    <message>
        <source>%1 × %2 · %3%</source>
        <extracomment>The picture line: %1 × %2 is the width and height in pixels, %3 the zoom in percent</extracomment>
        <translation>%1 × %2 · %3 %</translation>
    </message>
    <message>
        <source>%1 · %2 × %3 · %4%</source>
        <extracomment>The picture line: %1 is the picture&apos;s kind (PNG, JPEG…), %2 × %3 its width and height in pixels, %4 the zoom in percent</extracomment>
        <translation>%1 · %2 × %3 · %4 %</translation>
    </message>
</context>
<context>
    <name>tallow::ReaderIssuesDialog</name>
    <message>
        <source>Reader issues</source>
        <translation>Leseprobleme</translation>
    </message>
    <message>
        <source>The reader found no issues in %1.</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>Beim Lesen von %1 gab es keine Probleme.</translation>
    </message>
    <message>
        <source>The reader found %1 issue(s) in %2. Choose one to show the record at or after its position.</source>
        <extracomment>%1 is a number of issues, %2 a file name</extracomment>
        <translation>Beim Lesen von %2 gab es %1 Problem(e). Eines wählen, um den Datensatz an oder nach seiner Position zu zeigen.</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Issue</source>
        <translation>Problem</translation>
    </message>
</context>
<context>
    <name>tallow::RecordTableModel</name>
    <message>
        <source>Deleted: the record&apos;s del flag is set.</source>
        <translation>Gelöscht: Das del-Flag des Datensatzes ist gesetzt.</translation>
    </message>
    <message>
        <source>Moved: the record&apos;s stored offset (%1) differs from its place in the file (%2).</source>
        <extracomment>%1 is the stored offset, %2 the record&apos;s actual position in the file</extracomment>
        <translation>Verschoben: Der gespeicherte Offset des Datensatzes (%1) weicht von seiner Stelle in der Datei (%2) ab.</translation>
    </message>
    <message>
        <source>%1, deleted</source>
        <extracomment>Accessible text of a row: %1 is its record index</extracomment>
        <translation>%1, gelöscht</translation>
    </message>
    <message>
        <source>%1, moved</source>
        <extracomment>Accessible text of a row: %1 is its record index</extracomment>
        <translation>%1, verschoben</translation>
    </message>
    <message>
        <source>GID (hex)</source>
        <translation>GID (hex)</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <source>Flags</source>
        <translation>Flags</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Länge</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>Offset</translation>
    </message>
</context>
<context>
    <name>tallow::ReportDialog</name>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
</context>
</TS>
