<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>tallow::ComparisonView</name>
    <message>
        <source>removed</source>
        <translation>supprimé</translation>
    </message>
    <message>
        <source>added</source>
        <translation>ajouté</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>modifié</translation>
    </message>
    <message>
        <source>moved</source>
        <translation>déplacé</translation>
    </message>
    <message>
        <source>
... (%1 of %2 bytes)</source>
        <extracomment>%1 bytes of %2 are shown</extracomment>
        <translation>
... (%1 octets sur %2)</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Nature</translation>
    </message>
    <message>
        <source>A #</source>
        <translation>A n°</translation>
    </message>
    <message>
        <source>B #</source>
        <translation>B n°</translation>
    </message>
    <message>
        <source>What</source>
        <translation>Quoi</translation>
    </message>
    <message>
        <source>payload</source>
        <translation>contenu</translation>
    </message>
    <message>
        <source> (length %1 -&gt; %2)</source>
        <extracomment>Payload lengths in bytes: %1 in A, %2 in B</extracomment>
        <translation> (longueur %1 -&gt; %2)</translation>
    </message>
    <message>
        <source>flags 0x%1 -&gt; 0x%2</source>
        <extracomment>Flags words in hex: %1 in A, %2 in B; keep 0x</extracomment>
        <translation>drapeaux 0x%1 -&gt; 0x%2</translation>
    </message>
    <message>
        <source>offset</source>
        <translation>position</translation>
    </message>
    <message>
        <source>All differences</source>
        <translation>Toutes les différences</translation>
    </message>
    <message>
        <source>Changed</source>
        <translation>Modifiés</translation>
    </message>
    <message>
        <source>Removed (only in A)</source>
        <translation>Supprimés (seulement dans A)</translation>
    </message>
    <message>
        <source>Added (only in B)</source>
        <translation>Ajoutés (seulement dans B)</translation>
    </message>
    <message>
        <source>Show differences of kind</source>
        <translation>Afficher les différences de nature</translation>
    </message>
    <message>
        <source>&amp;Show:</source>
        <translation>&amp;Afficher&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Take B&apos;s version</source>
        <translation>&amp;Prendre la version de B</translation>
    </message>
    <message>
        <source>Give the open document B&apos;s state of the chosen record (one undoable step)</source>
        <translation>Donner au document ouvert l&apos;état B de l&apos;enregistrement choisi (une étape annulable)</translation>
    </message>
    <message>
        <source>Close compariso&amp;n</source>
        <translation>&amp;Fermer la comparaison</translation>
    </message>
    <message>
        <source>Differences</source>
        <translation>Différences</translation>
    </message>
    <message>
        <source>Atoms</source>
        <translation>Atomes</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Texte</translation>
    </message>
    <message>
        <source>Hex</source>
        <translation>Hexa</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <extracomment>The accessible name of one side of a pane: %1 is the pane (Atoms, Text, Hex), %2 the side, A or B</extracomment>
        <translation>%1 sur %2</translation>
    </message>
    <message>
        <source>Comparing again…</source>
        <translation>Nouvelle comparaison…</translation>
    </message>
    <message>
        <source>A: the open document; B: %1
</source>
        <extracomment>%1 is the file name of the database compared with</extracomment>
        <translation>A&#xa0;: le document ouvert&#xa0;; B&#xa0;: %1
</translation>
    </message>
    <message>
        <source>
The two hold the same records.</source>
        <translation>
Les deux contiennent les mêmes enregistrements.</translation>
    </message>
    <message>
        <source>A: idx %1 (gid %2)</source>
        <extracomment>%1 is the record index in A, %2 its gid</extracomment>
        <translation>A&#xa0;: idx %1 (gid %2)</translation>
    </message>
    <message>
        <source>A: (not held)</source>
        <translation>A&#xa0;: (absent)</translation>
    </message>
    <message>
        <source>B: idx %1 (gid %2)</source>
        <extracomment>%1 is the record index in B, %2 its gid</extracomment>
        <translation>B&#xa0;: idx %1 (gid %2)</translation>
    </message>
    <message>
        <source>B: (not held)</source>
        <translation>B&#xa0;: (absent)</translation>
    </message>
    <message>
        <source>(not an atom record)</source>
        <translation>(pas un enregistrement d&apos;atomes)</translation>
    </message>
    <message>
        <source>(not a text record)</source>
        <translation>(pas un enregistrement de texte)</translation>
    </message>
</context>
<context>
    <name>tallow::LineView</name>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copier</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Tout sélectionner</translation>
    </message>
</context>
<context>
    <name>tallow::MainWindow</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Cancelling…</source>
        <translation>Annulation…</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>Aid&amp;e</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>À &amp;propos</translation>
    </message>
    <message>
        <source>About &amp;Qt</source>
        <translation>À propos de &amp;Qt</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>&amp;Ouvrir...</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Enregistrer</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Enregistrer &amp;sous...</translation>
    </message>
    <message>
        <source>Export &amp;table (CSV/JSON)...</source>
        <translation>Exporter le &amp;tableau (CSV/JSON)...</translation>
    </message>
    <message>
        <source>Save As AOL &amp;4.0 (down-convert)...</source>
        <translation>Enregistrer en AOL &amp;4.0 (rétrograder)...</translation>
    </message>
    <message>
        <source>Export re&amp;cords to .idx...</source>
        <translation>Exporter des enre&amp;gistrements en .idx...</translation>
    </message>
    <message>
        <source>E&amp;xtract records...</source>
        <translation>E&amp;xtraire des enregistrements...</translation>
    </message>
    <message>
        <source>Export as SQ&amp;Lite...</source>
        <translation>Exporter en SQ&amp;Lite...</translation>
    </message>
    <message>
        <source>&amp;Pack folder...</source>
        <translation>Em&amp;paqueter un dossier...</translation>
    </message>
    <message>
        <source>&amp;Merge files into current...</source>
        <translation>&amp;Fusionner des fichiers dans la base...</translation>
    </message>
    <message>
        <source>&amp;Harvest newer DB into current...</source>
        <translation>Ré&amp;colter une base plus récente...</translation>
    </message>
    <message>
        <source>Compare &amp;with...</source>
        <translation>Co&amp;mparer avec...</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>Ouvrir un fichier &amp;récent</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>É&amp;dition</translation>
    </message>
    <message>
        <source>&amp;Add record...</source>
        <translation>A&amp;jouter un enregistrement...</translation>
    </message>
    <message>
        <source>&amp;Delete record</source>
        <translation>&amp;Supprimer l&apos;enregistrement</translation>
    </message>
    <message>
        <source>Edit &amp;flags...</source>
        <translation>Modifier les &amp;drapeaux...</translation>
    </message>
    <message>
        <source>Record &amp;note...</source>
        <translation>&amp;Note de l&apos;enregistrement...</translation>
    </message>
    <message>
        <source>Replace da&amp;ta...</source>
        <translation>Re&amp;mplacer les données...</translation>
    </message>
    <message>
        <source>&amp;Export data...</source>
        <translation>E&amp;xporter les données...</translation>
    </message>
    <message>
        <source>&amp;Copy rows</source>
        <translation>&amp;Copier les lignes</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filtre</translation>
    </message>
    <message>
        <source>  Fi&amp;lter: </source>
        <translation>  Fi&amp;ltre&#xa0;: </translation>
    </message>
    <message>
        <source>search: text, gid dec/0xhex, type, note, bytes (&quot;8c 16&quot;), atom #</source>
        <translation>recherche&#xa0;: texte, gid déc./0xhex, type, note, octets (&quot;8c 16&quot;), n° d&apos;atome</translation>
    </message>
    <message>
        <source>  T&amp;ype: </source>
        <translation>  T&amp;ype&#xa0;: </translation>
    </message>
    <message>
        <source>all</source>
        <translation>tous</translation>
    </message>
    <message>
        <source>atoms (a)</source>
        <translation>atomes (a)</translation>
    </message>
    <message>
        <source>picture (p)</source>
        <translation>image (p)</translation>
    </message>
    <message>
        <source>text (t)</source>
        <translation>texte (t)</translation>
    </message>
    <message>
        <source>binary (b)</source>
        <translation>binaire (b)</translation>
    </message>
    <message>
        <source>list (l)</source>
        <translation>liste (l)</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Affichage</translation>
    </message>
    <message>
        <source>&amp;Sort</source>
        <translation>&amp;Trier</translation>
    </message>
    <message>
        <source>&amp;Natural (file) order</source>
        <translation>Ordre &amp;naturel (fichier)</translation>
    </message>
    <message>
        <source>By &amp;type</source>
        <translation>Par &amp;type</translation>
    </message>
    <message>
        <source>By &amp;GID</source>
        <translation>Par &amp;GID</translation>
    </message>
    <message>
        <source>By GID &amp;descending</source>
        <translation>Par GID &amp;décroissant</translation>
    </message>
    <message>
        <source>By &amp;length (largest)</source>
        <translation>Par &amp;longueur (la plus grande)</translation>
    </message>
    <message>
        <source>By n&amp;ote</source>
        <translation>Par n&amp;ote</translation>
    </message>
    <message>
        <source>Type &amp;first</source>
        <translation>Type en &amp;premier</translation>
    </message>
    <message>
        <source>By %1 first</source>
        <extracomment>Sort menu item: %1 is a record type name (atoms, picture, ...)</extracomment>
        <translation>%1 en premier</translation>
    </message>
    <message>
        <source>&amp;Filter records</source>
        <translation>&amp;Filtrer les enregistrements</translation>
    </message>
    <message>
        <source>&amp;Go to record...</source>
        <translation>&amp;Aller à l&apos;enregistrement...</translation>
    </message>
    <message>
        <source>Reader &amp;issues...</source>
        <translation>&amp;Problèmes de lecture...</translation>
    </message>
    <message>
        <source>&amp;Zoom In</source>
        <translation>&amp;Zoom avant</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Zoom a&amp;rrière</translation>
    </message>
    <message>
        <source>&amp;Actual Size</source>
        <translation>Taille ré&amp;elle</translation>
    </message>
    <message>
        <source>Fit &amp;Pictures to Window</source>
        <translation>Ajuster les &amp;images à la fenêtre</translation>
    </message>
    <message>
        <source>(no image)</source>
        <translation>(pas d&apos;image)</translation>
    </message>
    <message>
        <source>Atoms</source>
        <translation>Atomes</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Texte</translation>
    </message>
    <message>
        <source>Hex</source>
        <translation>Hexa</translation>
    </message>
    <message>
        <source>No file loaded.</source>
        <translation>Aucun fichier chargé.</translation>
    </message>
    <message>
        <source>About Tallowmere</source>
        <translation>À propos de Tallowmere</translation>
    </message>
    <message>
        <source>Tallowmere %1

Edits and inspects AOL client record databases (AOLDB-25 files such as main.idx).

Copyright © The Tallowmere developers
Licence: MIT

Built with Qt %2.</source>
        <extracomment>%1 is the program&apos;s version, %2 the version of Qt</extracomment>
        <translation>Tallowmere %1

Modifie et inspecte les bases d&apos;enregistrements du client AOL (fichiers AOLDB-25 comme main.idx).

Copyright © Les développeurs de Tallowmere
Licence&#xa0;: MIT

Compilé avec Qt %2.</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(aucun)</translation>
    </message>
    <message>
        <source>&amp;Clear list</source>
        <translation>&amp;Vider la liste</translation>
    </message>
    <message>
        <source>The filter was cleared to show record %1.</source>
        <extracomment>%1 is a record index</extracomment>
        <translation>Le filtre a été vidé pour afficher l&apos;enregistrement %1.</translation>
    </message>
    <message>
        <source>Go to record</source>
        <translation>Aller à l&apos;enregistrement</translation>
    </message>
    <message>
        <source>Open a database first.</source>
        <translation>Ouvrez d&apos;abord une base de données.</translation>
    </message>
    <message>
        <source>Record index (0 to %1), or gid as 0x followed by hex digits:</source>
        <extracomment>%1 is the highest record index; keep 0x</extracomment>
        <translation>Index de l&apos;enregistrement (0 à %1), ou gid sous la forme 0x suivi de chiffres hexadécimaux&#xa0;:</translation>
    </message>
    <message>
        <source>Not a gid: %1</source>
        <extracomment>%1 is what the user typed</extracomment>
        <translation>Pas un gid&#xa0;: %1</translation>
    </message>
    <message>
        <source>No record has gid %1.</source>
        <extracomment>%1 is a gid in hex</extracomment>
        <translation>Aucun enregistrement n&apos;a le gid %1.</translation>
    </message>
    <message>
        <source>Not a record index or a gid: %1</source>
        <extracomment>%1 is what the user typed</extracomment>
        <translation>Ni un index d&apos;enregistrement ni un gid&#xa0;: %1</translation>
    </message>
    <message>
        <source>No record %1: the database has %2 records.</source>
        <extracomment>%1 is the index asked for, %2 the number of records</extracomment>
        <translation>Pas d&apos;enregistrement %1&#xa0;: la base en a %2.</translation>
    </message>
    <message>
        <source>Reader issues</source>
        <translation>Problèmes de lecture</translation>
    </message>
    <message>
        <source>No record starts at or after position %1.</source>
        <extracomment>%1 is a byte position in the file</extracomment>
        <translation>Aucun enregistrement ne commence à la position %1 ou après.</translation>
    </message>
    <message>
        <source>Export table</source>
        <translation>Exporter le tableau</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;JSON files (*.json);;All files (*)</source>
        <translation>Fichiers CSV (*.csv);;Fichiers JSON (*.json);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>Exporting %1…</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>Export de %1…</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>Échec de l&apos;export</translation>
    </message>
    <message>
        <source>Could not write %1</source>
        <extracomment>%1 is a file path</extracomment>
        <translation>Impossible d&apos;écrire %1</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>Comparer</translation>
    </message>
    <message>
        <source>Take B&apos;s version of %1</source>
        <extracomment>Undo step: %1 names a record</extracomment>
        <translation>Prendre la version de B de %1</translation>
    </message>
    <message>
        <source>Choose a database to compare with</source>
        <translation>Choisir une base de données à comparer</translation>
    </message>
    <message>
        <source>AOL databases (*.idx);;All files (*)</source>
        <translation>Bases de données AOL (*.idx);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>Reading %1…</source>
        <extracomment>%1 is a file name
----------
%1 is a file name or a number of files</extracomment>
        <translation>Lecture de %1…</translation>
    </message>
    <message>
        <source>Comparing with %1…</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>Comparaison avec %1…</translation>
    </message>
    <message>
        <source>Compared with %1</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>Comparé avec %1</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>%1 was changed by another program after it was opened here.</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>%1 a été modifié par un autre programme après son ouverture ici.</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Écraser</translation>
    </message>
    <message>
        <source>Save As…</source>
        <translation>Enregistrer sous…</translation>
    </message>
    <message>
        <source>%1 was removed or renamed by another program.</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>%1 a été supprimé ou renommé par un autre programme.</translation>
    </message>
    <message>
        <source>%1 was changed by another program and has been read again.</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>%1 a été modifié par un autre programme et a été relu.</translation>
    </message>
    <message>
        <source>%1 was changed by another program and could not be read again: %2</source>
        <extracomment>%1 is a file name, %2 the reason the system gave</extracomment>
        <translation>%1 a été modifié par un autre programme et n&apos;a pas pu être relu&#xa0;: %2</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Recharger</translation>
    </message>
    <message>
        <source>Discard your unsaved edits and read %1 again as the other program left it?</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>Abandonner vos modifications non enregistrées et relire %1 tel que l&apos;autre programme l&apos;a laissé&#xa0;?</translation>
    </message>
    <message>
        <source>Read %1 again; your edits were discarded.</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>%1 relu&#xa0;; vos modifications ont été abandonnées.</translation>
    </message>
    <message>
        <source>File changed on disk</source>
        <translation>Fichier modifié sur le disque</translation>
    </message>
    <message>
        <source>The file was changed by another program.</source>
        <translation>Le fichier a été modifié par un autre programme.</translation>
    </message>
    <message>
        <source>&amp;Reload</source>
        <translation>&amp;Recharger</translation>
    </message>
    <message>
        <source>Read the file again, discarding the unsaved edits</source>
        <translation>Relire le fichier en abandonnant les modifications non enregistrées</translation>
    </message>
    <message>
        <source>&amp;Keep mine</source>
        <translation>&amp;Garder les miennes</translation>
    </message>
    <message>
        <source>Go on with the edits here; saving will ask before it overwrites</source>
        <translation>Continuer les modifications ici&#xa0;; l&apos;enregistrement demandera avant d&apos;écraser</translation>
    </message>
    <message>
        <source>
Not a known option. To open a file of this name, use ./%1.</source>
        <extracomment>%1 is the file name given on the command line, which starts with a dash</extracomment>
        <translation>
Option inconnue. Pour ouvrir un fichier de ce nom, indiquez ./%1.</translation>
    </message>
    <message>
        <source>Open failed</source>
        <translation>Échec de l&apos;ouverture</translation>
    </message>
    <message>
        <source>Opening %1…</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>Ouverture de %1…</translation>
    </message>
    <message>
        <source>Open AOL database</source>
        <translation>Ouvrir une base de données AOL</translation>
    </message>
    <message>
        <source>AOL databases (*.idx *.ind main.* MAIN.*);;All files (*)</source>
        <translation>Bases de données AOL (*.idx *.ind main.* MAIN.*);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>Unsaved changes</source>
        <translation>Modifications non enregistrées</translation>
    </message>
    <message>
        <source>This database has unsaved edits. Save before continuing?</source>
        <translation>Cette base contient des modifications non enregistrées. Enregistrer avant de continuer&#xa0;?</translation>
    </message>
    <message>
        <source>Save AOL database as</source>
        <translation>Enregistrer la base de données AOL sous</translation>
    </message>
    <message>
        <source>Saving %1…</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>Enregistrement de %1…</translation>
    </message>
    <message>
        <source>Save failed</source>
        <translation>Échec de l&apos;enregistrement</translation>
    </message>
    <message>
        <source>Saved %1</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>%1 enregistré</translation>
    </message>
    <message>
        <source>  (backup: %1)</source>
        <extracomment>%1 is the backup&apos;s file name</extracomment>
        <translation>  (sauvegarde&#xa0;: %1)</translation>
    </message>
    <message>
        <source>(no file)</source>
        <translation>(aucun fichier)</translation>
    </message>
    <message>
        <source>%1%2 - Tallowmere</source>
        <extracomment>Window title: %1 is * while there are unsaved edits, %2 the file name</extracomment>
        <translation>%1%2 - Tallowmere</translation>
    </message>
    <message>
        <source>%1 left the note of %2 as it is: it was changed in %3 after this window wrote it.</source>
        <extracomment>%1 is Undo or Redo, %2 names a record, %3 the notes file</extracomment>
        <translation>%1 a laissé la note de %2 telle quelle&#xa0;: elle a été modifiée dans %3 après que cette fenêtre l&apos;a écrite.</translation>
    </message>
    <message>
        <source>The system gave no reason.</source>
        <translation>Le système n&apos;a donné aucune raison.</translation>
    </message>
    <message>
        <source>The notes stay in this window and are written with the next note change that can be saved.</source>
        <translation>Les notes restent dans cette fenêtre et seront écrites à la prochaine modification de note qui pourra être enregistrée.</translation>
    </message>
    <message>
        <source>Notes not saved</source>
        <translation>Notes non enregistrées</translation>
    </message>
    <message>
        <source>&amp;Note for record %1 (kept in %2, searchable from the Filter box; empty removes the note):</source>
        <extracomment>%1 names a record, %2 is the notes file; keep one &amp; as the access key</extracomment>
        <translation>&amp;Note de l&apos;enregistrement %1 (conservée dans %2, cherchable depuis le champ Filtre&#xa0;; vide supprime la note)&#xa0;:</translation>
    </message>
    <message>
        <source>Record note</source>
        <translation>Note de l&apos;enregistrement</translation>
    </message>
    <message>
        <source>The note contains a backslash followed by n (\n). The notes file reads that pair as a line break, so after the database is reopened the note will show a line break there instead.

Save the note as it is?</source>
        <translation>La note contient une barre oblique inverse suivie de n (\n). Le fichier de notes lit cette paire comme un saut de ligne&#xa0;; après réouverture de la base, la note affichera donc un saut de ligne à cet endroit.

Enregistrer la note telle quelle&#xa0;?</translation>
    </message>
    <message>
        <source>Revert to Saved</source>
        <translation>Revenir à la version enregistrée</translation>
    </message>
    <message>
        <source>Discard all unsaved changes and reload %1 from disk?</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>Abandonner toutes les modifications non enregistrées et recharger %1 depuis le disque&#xa0;?</translation>
    </message>
    <message>
        <source>It is not a regular file (a device, a pipe or a socket), so it cannot be a record&apos;s data.</source>
        <translation>Ce n&apos;est pas un fichier ordinaire (un périphérique, un tube ou une socket)&#xa0;; il ne peut donc pas servir de données à un enregistrement.</translation>
    </message>
    <message>
        <source>It is larger than a record can hold (%1 bytes).</source>
        <extracomment>%1 is the largest payload size in bytes</extracomment>
        <translation>Il dépasse ce qu&apos;un enregistrement peut contenir (%1 octets).</translation>
    </message>
    <message>
        <source>There is not enough memory to read it.</source>
        <translation>La mémoire ne suffit pas pour le lire.</translation>
    </message>
    <message>
        <source>Cannot read %1</source>
        <extracomment>%1 is a file name and the reason it cannot be read</extracomment>
        <translation>Impossible de lire %1</translation>
    </message>
    <message>
        <source>The record is stored coded; the file is taken as its decoded content.</source>
        <translation>L&apos;enregistrement est stocké codé&#xa0;; le fichier est pris comme son contenu décodé.</translation>
    </message>
    <message>
        <source>Add record</source>
        <translation>Ajouter un enregistrement</translation>
    </message>
    <message>
        <source>GID (decimal or 0x-hex):</source>
        <translation>GID (décimal ou hexa 0x)&#xa0;:</translation>
    </message>
    <message>
        <source>Invalid GID.</source>
        <translation>GID non valide.</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Type&#xa0;:</translation>
    </message>
    <message>
        <source>Text:</source>
        <translation>Texte&#xa0;:</translation>
    </message>
    <message>
        <source>Record data (cancel for empty)</source>
        <translation>Données de l&apos;enregistrement (annuler pour vide)</translation>
    </message>
    <message>
        <source>GID 0x%1 already exists (idx %2). Replace its data?</source>
        <extracomment>%1 is a gid in hex digits (after 0x), %2 the record index</extracomment>
        <translation>Le GID 0x%1 existe déjà (idx %2). Remplacer ses données&#xa0;?</translation>
    </message>
    <message>
        <source>Delete record idx %1 (gid 0x%2)?</source>
        <extracomment>%1 is a record index, %2 its gid in hex digits (after 0x)</extracomment>
        <translation>Supprimer l&apos;enregistrement idx %1 (gid 0x%2)&#xa0;?</translation>
    </message>
    <message>
        <source>Delete %1 records?</source>
        <extracomment>%1 is a number of records (two or more)</extracomment>
        <translation>Supprimer %1 enregistrements&#xa0;?</translation>
    </message>
    <message>
        <source>
… and %1 more</source>
        <extracomment>%1 is the number of records not listed above</extracomment>
        <translation>
… et %1 de plus</translation>
    </message>
    <message>
        <source>Delete record</source>
        <translation>Supprimer l&apos;enregistrement</translation>
    </message>
    <message>
        <source>Edit flags</source>
        <translation>Modifier les drapeaux</translation>
    </message>
    <message>
        <source>Flags word (hex) for record %1.
Low byte = type char; bits 8-13 = comp/enc/del/exp/dod/perm.</source>
        <extracomment>%1 names a record; the flag names are the file format&apos;s own and stay as they are</extracomment>
        <translation>Mot de drapeaux (hexa) de l&apos;enregistrement %1.
Octet bas = caractère de type&#xa0;; bits 8-13 = comp/enc/del/exp/dod/perm.</translation>
    </message>
    <message>
        <source>Invalid hex value.</source>
        <translation>Valeur hexadécimale non valide.</translation>
    </message>
    <message>
        <source>Replace data of record %1 from file</source>
        <extracomment>%1 names a record</extracomment>
        <translation>Remplacer les données de l&apos;enregistrement %1 depuis un fichier</translation>
    </message>
    <message>
        <source>Replace data</source>
        <translation>Remplacer les données</translation>
    </message>
    <message>
        <source>Export record payload</source>
        <translation>Exporter le contenu de l&apos;enregistrement</translation>
    </message>
    <message>
        <source>Export data</source>
        <translation>Exporter les données</translation>
    </message>
    <message>
        <source>Cannot write %1</source>
        <extracomment>%1 is a file path</extracomment>
        <translation>Impossible d&apos;écrire %1</translation>
    </message>
    <message>
        <source>Exported %1</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>%1 exporté</translation>
    </message>
    <message>
        <source>Export records</source>
        <translation>Exporter des enregistrements</translation>
    </message>
    <message>
        <source>The %1 selected records</source>
        <extracomment>A choice: %1 is the number of selected records</extracomment>
        <translation>Les %1 enregistrements sélectionnés</translation>
    </message>
    <message>
        <source>The range %1</source>
        <extracomment>A choice: %1 is a range of record indexes such as 3-9</extracomment>
        <translation>La plage %1</translation>
    </message>
    <message>
        <source>Export the %1 selected records, or the range %2?</source>
        <extracomment>%1 is the number of selected records, %2 the range of indexes they span</extracomment>
        <translation>Exporter les %1 enregistrements sélectionnés, ou la plage %2&#xa0;?</translation>
    </message>
    <message>
        <source>First record index (0 – %1):</source>
        <extracomment>%1 is the highest record index</extracomment>
        <translation>Index du premier enregistrement (0 – %1)&#xa0;:</translation>
    </message>
    <message>
        <source>Last record index (%1 – %2):</source>
        <extracomment>%1 is the first index chosen, %2 the highest record index</extracomment>
        <translation>Index du dernier enregistrement (%1 – %2)&#xa0;:</translation>
    </message>
    <message>
        <source>the %1 selected records</source>
        <extracomment>Part of a sentence: %1 is the number of selected records</extracomment>
        <translation>les %1 enregistrements sélectionnés</translation>
    </message>
    <message>
        <source>records %1–%2</source>
        <extracomment>Part of a sentence: %1 and %2 are record indexes</extracomment>
        <translation>les enregistrements %1–%2</translation>
    </message>
    <message>
        <source>Export records to .idx</source>
        <translation>Exporter des enregistrements en .idx</translation>
    </message>
    <message>
        <source>%1 is the database open in this window.

Replace it with %2 only? The window will then show the file as written.</source>
        <extracomment>%1 is a file name, %2 says which records (the selected records or a range)</extracomment>
        <translation>%1 est la base ouverte dans cette fenêtre.

La remplacer par %2 seulement&#xa0;? La fenêtre affichera alors le fichier tel qu&apos;écrit.</translation>
    </message>
    <message>
        <source>

Unsaved edits that the new file leaves out will be lost.</source>
        <translation>

Les modifications non enregistrées que le nouveau fichier ne contient pas seront perdues.</translation>
    </message>
    <message>
        <source>Filtering records…</source>
        <translation>Filtrage des enregistrements…</translation>
    </message>
    <message>
        <source>Sorting records…</source>
        <translation>Tri des enregistrements…</translation>
    </message>
    <message>
        <source>Updating the table…</source>
        <translation>Mise à jour du tableau…</translation>
    </message>
    <message>
        <source>Exporting records…</source>
        <translation>Export des enregistrements…</translation>
    </message>
    <message>
        <source>It may still hold the notes of the database that was there before.</source>
        <translation>Il peut encore contenir les notes de la base qui s&apos;y trouvait avant.</translation>
    </message>
    <message>
        <source>Exported %1 to %2</source>
        <extracomment>%1 says which records were exported, %2 is a file name</extracomment>
        <translation>Export terminé&#xa0;: %1 vers %2</translation>
    </message>
    <message>
        <source>Exported records %1–%2 (%3) to %4</source>
        <extracomment>%1 and %2 are record indexes, %3 the number of records, %4 a file name</extracomment>
        <translation>Enregistrements %1–%2 (%3) exportés vers %4</translation>
    </message>
    <message>
        <source>Extract records</source>
        <translation>Extraire des enregistrements</translation>
    </message>
    <message>
        <source>Extract records into folder</source>
        <translation>Extraire les enregistrements dans le dossier</translation>
    </message>
    <message>
        <source>Files other programs open (pictures as PNG, texts as UTF-8)</source>
        <translation>Fichiers qu&apos;ouvrent d&apos;autres programmes (images en PNG, textes en UTF-8)</translation>
    </message>
    <message>
        <source>Original bytes (for editing and packing back)</source>
        <translation>Octets originaux (pour modifier et réempaqueter)</translation>
    </message>
    <message>
        <source>Write each record as:</source>
        <translation>Écrire chaque enregistrement en&#xa0;:</translation>
    </message>
    <message>
        <source>The folder %1 is not empty.
Write the files into it anyway? Files of the same names are replaced.</source>
        <extracomment>%1 is a folder</extracomment>
        <translation>Le dossier %1 n&apos;est pas vide.
Y écrire quand même les fichiers&#xa0;? Les fichiers de même nom seront remplacés.</translation>
    </message>
    <message>
        <source>Extracting %1 records...</source>
        <extracomment>%1 is a number of records</extracomment>
        <translation>Extraction de %1 enregistrements...</translation>
    </message>
    <message>
        <source>there is not enough memory to extract the records</source>
        <translation>la mémoire ne suffit pas pour extraire les enregistrements</translation>
    </message>
    <message>
        <source>Extraction cancelled: %1 of %2 records written to %3</source>
        <extracomment>%1 records of %2 were written into the folder %3</extracomment>
        <translation>Extraction annulée&#xa0;: %1 enregistrements sur %2 écrits dans %3</translation>
    </message>
    <message>
        <source>Extracted %1 records to %2</source>
        <extracomment>%1 is a number of records, %2 a folder</extracomment>
        <translation>%1 enregistrements extraits dans %2</translation>
    </message>
    <message>
        <source>Export as SQLite</source>
        <translation>Exporter en SQLite</translation>
    </message>
    <message>
        <source>SQLite databases (*.sqlite *.db);;All files (*)</source>
        <translation>Bases SQLite (*.sqlite *.db);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>Exporting %1 records...</source>
        <extracomment>%1 is a number of records</extracomment>
        <translation>Export de %1 enregistrements...</translation>
    </message>
    <message>
        <source>there is not enough memory to export the records</source>
        <translation>la mémoire ne suffit pas pour exporter les enregistrements</translation>
    </message>
    <message>
        <source>SQLite export cancelled; nothing written</source>
        <translation>Export SQLite annulé&#xa0;; rien écrit</translation>
    </message>
    <message>
        <source>Exported %1 records to %2</source>
        <extracomment>%1 is a number of records, %2 a file name</extracomment>
        <translation>%1 enregistrements exportés vers %2</translation>
    </message>
    <message>
        <source>Not enough memory to show this record.</source>
        <translation>Pas assez de mémoire pour afficher cet enregistrement.</translation>
    </message>
    <message>
        <source>No record selected.</source>
        <translation>Aucun enregistrement sélectionné.</translation>
    </message>
    <message>
        <source>(not an atom record)</source>
        <translation>(pas un enregistrement d&apos;atomes)</translation>
    </message>
    <message>
        <source>(not a text record)</source>
        <translation>(pas un enregistrement de texte)</translation>
    </message>
    <message>
        <source>Find in &amp;Pane...</source>
        <translation>Rec&amp;hercher dans le volet...</translation>
    </message>
    <message>
        <source>Find Ne&amp;xt in Pane</source>
        <translation>Occurrence s&amp;uivante dans le volet</translation>
    </message>
    <message>
        <source>Find Prev&amp;ious in Pane</source>
        <translation>Occurrence &amp;précédente dans le volet</translation>
    </message>
    <message>
        <source>Clear filter</source>
        <translation>Vider le filtre</translation>
    </message>
    <message>
        <source>Record type</source>
        <translation>Type d&apos;enregistrement</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>Enregistrements</translation>
    </message>
    <message>
        <source>Inspector</source>
        <translation>Inspecteur</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Merge</source>
        <translation>Fusionner</translation>
    </message>
    <message>
        <source>Choose databases to merge INTO the current one</source>
        <translation>Choisir les bases à fusionner DANS la base actuelle</translation>
    </message>
    <message>
        <source>first  (current + earlier files win)</source>
        <translation>première  (la base actuelle et les fichiers antérieurs gagnent)</translation>
    </message>
    <message>
        <source>last   (later files override)</source>
        <translation>dernière  (les fichiers ultérieurs remplacent)</translation>
    </message>
    <message>
        <source>Merge policy</source>
        <translation>Règle de fusion</translation>
    </message>
    <message>
        <source>On a gid collision, which record wins?</source>
        <translation>En cas de gid en double, quel enregistrement l&apos;emporte&#xa0;?</translation>
    </message>
    <message>
        <source>%1 files</source>
        <extracomment>%1 is a number of files (two or more)</extracomment>
        <translation>%1 fichiers</translation>
    </message>
    <message>
        <source>Skipping %1:
%2</source>
        <extracomment>%1 is a file path, %2 why it could not be read</extracomment>
        <translation>%1 ignoré&#xa0;:
%2</translation>
    </message>
    <message>
        <source>The file could not be read; nothing was merged.</source>
        <translation>Le fichier n&apos;a pas pu être lu&#xa0;; rien n&apos;a été fusionné.</translation>
    </message>
    <message>
        <source>None of the %1 files could be read; nothing was merged.</source>
        <extracomment>%1 is a number of files (two or more)</extracomment>
        <translation>Aucun des %1 fichiers n&apos;a pu être lu&#xa0;; rien n&apos;a été fusionné.</translation>
    </message>
    <message>
        <source>Merging…</source>
        <translation>Fusion…</translation>
    </message>
    <message>
        <source>Merge %1</source>
        <extracomment>Undo step: %1 is a file name</extracomment>
        <translation>Fusionner %1</translation>
    </message>
    <message>
        <source>Merge %1 files</source>
        <extracomment>Undo step: %1 is a number of files</extracomment>
        <translation>Fusionner %1 fichiers</translation>
    </message>
    <message>
        <source>Merge complete</source>
        <translation>Fusion terminée</translation>
    </message>
    <message>
        <source>Result: %1 unique records (was part of %2 inputs).
Collisions: %3, genuine conflicts: %4.

Review and Save to write the merged database.</source>
        <extracomment>%1 records in the result, %2 inputs, %3 gids found in more than one input, %4 of them with different content</extracomment>
        <translation>Résultat&#xa0;: %1 enregistrements uniques (issus de %2 entrées).
Collisions&#xa0;: %3, vrais conflits&#xa0;: %4.

Vérifiez puis enregistrez pour écrire la base fusionnée.</translation>
    </message>
    <message>
        <source>Harvest</source>
        <translation>Récolte</translation>
    </message>
    <message>
        <source>Open the target 4.0 database first; the newer DB&apos;s content is harvested into it.</source>
        <translation>Ouvrez d&apos;abord la base 4.0 cible&#xa0;; le contenu de la base plus récente y sera récolté.</translation>
    </message>
    <message>
        <source>Choose a newer (8.0/9.x) database to harvest content FROM</source>
        <translation>Choisir une base plus récente (8.0/9.x) DEPUIS laquelle récolter le contenu</translation>
    </message>
    <message>
        <source>keep current (4.0 records win on collision)</source>
        <translation>garder l&apos;actuelle (les enregistrements 4.0 l&apos;emportent en cas de collision)</translation>
    </message>
    <message>
        <source>overwrite (harvested newer records win)</source>
        <translation>écraser (les enregistrements récoltés plus récents l&apos;emportent)</translation>
    </message>
    <message>
        <source>Harvest collision policy</source>
        <translation>Règle de collision de la récolte</translation>
    </message>
    <message>
        <source>When a gid exists in both, which record wins?</source>
        <translation>Quand un gid existe dans les deux, quel enregistrement l&apos;emporte&#xa0;?</translation>
    </message>
    <message>
        <source>Harvesting…</source>
        <translation>Récolte…</translation>
    </message>
    <message>
        <source>Harvest %1</source>
        <extracomment>Undo step: %1 is a file name</extracomment>
        <translation>Récolter %1</translation>
    </message>
    <message>
        <source>Harvest complete</source>
        <translation>Récolte terminée</translation>
    </message>
    <message>
        <source>Harvested %1 of %2 source records (%3 images lifted to pictures).
Current DB: %4 -&gt; %5 records.

Review and Save to write the result.</source>
        <extracomment>%1 records kept of %2 read, %3 of them turned into pictures; the database went from %4 to %5 records</extracomment>
        <translation>%1 enregistrements source sur %2 récoltés (%3 images converties en images).
Base actuelle&#xa0;: %4 -&gt; %5 enregistrements.

Vérifiez puis enregistrez pour écrire le résultat.</translation>
    </message>
    <message>
        <source>Save As AOL 4.0</source>
        <translation>Enregistrer en AOL 4.0</translation>
    </message>
    <message>
        <source>Harvest only — drop opaque 8/9.x binary (true down-convert)</source>
        <translation>Récolte seule — écarter le binaire opaque 8/9.x (vraie rétrogradation)</translation>
    </message>
    <message>
        <source>Keep everything — carry binary through unchanged (lossless)</source>
        <translation>Tout garder — conserver le binaire tel quel (sans perte)</translation>
    </message>
    <message>
        <source>Source looks like: %1

Down-convert mode:</source>
        <extracomment>%1 says which client version the database seems to come from</extracomment>
        <translation>La source ressemble à&#xa0;: %1

Mode de rétrogradation&#xa0;:</translation>
    </message>
    <message>
        <source>Down-converting…</source>
        <translation>Rétrogradation…</translation>
    </message>
    <message>
        <source>Save AOL 4.0 database as</source>
        <translation>Enregistrer la base AOL 4.0 sous</translation>
    </message>
    <message>
        <source>%1 is the database open in this window.

Replace it with the AOL 4.0 copy? The window will then show the file as written.</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>%1 est la base ouverte dans cette fenêtre.

La remplacer par la copie AOL 4.0&#xa0;? La fenêtre affichera alors le fichier tel qu&apos;écrit.</translation>
    </message>
    <message>
        <source>Wrote %1 (%2 records)</source>
        <extracomment>%1 is a file name, %2 a number of records</extracomment>
        <translation>%1 écrit (%2 enregistrements)</translation>
    </message>
    <message>
        <source>Saved AOL 4.0 copy</source>
        <translation>Copie AOL 4.0 enregistrée</translation>
    </message>
    <message>
        <source>Down-converted %1 of %2 source records into
%3

(%4 images lifted to pictures, %5 skipped). %6</source>
        <extracomment>%1 records kept of %2, %3 the file written, %4 turned into pictures, %5 left out; %6 is a closing sentence</extracomment>
        <translation>%1 enregistrements source sur %2 rétrogradés dans
%3

(%4 images converties, %5 ignorés). %6</translation>
    </message>
    <message>
        <source>The window now shows the file as written.</source>
        <translation>La fenêtre affiche maintenant le fichier tel qu&apos;écrit.</translation>
    </message>
    <message>
        <source>The working document is unchanged.</source>
        <translation>Le document de travail est inchangé.</translation>
    </message>
    <message>
        <source>Pack folder</source>
        <translation>Empaqueter un dossier</translation>
    </message>
    <message>
        <source>Pack folder (made by Extract records as original bytes)</source>
        <translation>Dossier à empaqueter (créé par Extraire des enregistrements en octets originaux)</translation>
    </message>
    <message>
        <source>Pack folder into database</source>
        <translation>Empaqueter le dossier dans la base</translation>
    </message>
    <message>
        <source>%1 is the database open in this window.

Replace it with the packed database? The window will then show the file as written.</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>%1 est la base ouverte dans cette fenêtre.

La remplacer par la base empaquetée&#xa0;? La fenêtre affichera alors le fichier tel qu&apos;écrit.</translation>
    </message>
    <message>
        <source>

Unsaved edits will be lost.</source>
        <translation>

Les modifications non enregistrées seront perdues.</translation>
    </message>
    <message>
        <source>Packing %1...</source>
        <extracomment>%1 is a folder</extracomment>
        <translation>Empaquetage de %1...</translation>
    </message>
    <message>
        <source>there is not enough memory to pack the folder</source>
        <translation>la mémoire ne suffit pas pour empaqueter le dossier</translation>
    </message>
    <message>
        <source>Packing cancelled; nothing written</source>
        <translation>Empaquetage annulé&#xa0;; rien écrit</translation>
    </message>
    <message>
        <source>Could not pack %1
%2</source>
        <extracomment>%1 is a folder, %2 the reason</extracomment>
        <translation>Impossible d&apos;empaqueter %1
%2</translation>
    </message>
    <message>
        <source>Wrote %1 records to %2</source>
        <extracomment>%1 is a number of records, %2 a file name</extracomment>
        <translation>%1 enregistrements écrits dans %2</translation>
    </message>
    <message>
        <source>Every file is as it was extracted.</source>
        <translation>Chaque fichier est tel qu&apos;il a été extrait.</translation>
    </message>
    <message>
        <source>Gave up on this picture: decoding took longer than %1 s.</source>
        <extracomment>%1 is a number of seconds</extracomment>
        <translation>Image abandonnée&#xa0;: le décodage a pris plus de %1&#xa0;s.</translation>
    </message>
    <message>
        <source>embedded %1 image inside a binary record</source>
        <extracomment>%1 is a picture format (PNG, GIF, ...)</extracomment>
        <translation>image %1 incluse dans un enregistrement binaire</translation>
    </message>
    <message>
        <source>%1 record</source>
        <extracomment>%1 is a picture format (PNG, GIF, ...)</extracomment>
        <translation>enregistrement %1</translation>
    </message>
    <message>
        <source>Decoding the picture...</source>
        <translation>Décodage de l&apos;image...</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Rétablir</translation>
    </message>
    <message>
        <source>Re&amp;vert to Saved...</source>
        <translation>Re&amp;venir à la version enregistrée...</translation>
    </message>
    <message>
        <source>Copying %1 rows…</source>
        <extracomment>%1 is a number of rows</extracomment>
        <translation>Copie de %1 lignes…</translation>
    </message>
    <message>
        <source>Not an AOLDB-25 file.</source>
        <translation>Ce n&apos;est pas un fichier AOLDB-25.</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <extracomment>Records listed: %1 shown of %2 in the database</extracomment>
        <translation>%1 sur %2</translation>
    </message>
    <message>
        <source>%1  |  %2 records  |  %3  |  %4 issue(s)</source>
        <extracomment>Status line: %1 file name, %2 record count, %3 the database&apos;s format, %4 number of reader issues</extracomment>
        <translation>%1  |  %2 enregistrements  |  %3  |  %4 problème(s)</translation>
    </message>
    <message>
        <source>  |  %1 selected</source>
        <extracomment>Added to the status line: %1 is the number of selected records</extracomment>
        <translation>  |  %1 sélectionnés</translation>
    </message>
    <message>
        <source>No AOL main.idx found nearby — use File ▸ Open.</source>
        <translation>Aucun main.idx AOL trouvé à proximité — utilisez Fichier ▸ Ouvrir.</translation>
    </message>
    <message>
        <source>Auto-opened the AOL database at %1</source>
        <extracomment>%1 is a file path</extracomment>
        <translation>Base AOL ouverte automatiquement&#xa0;: %1</translation>
    </message>
    <message>
        <source>&amp;Theme</source>
        <translation>T&amp;hème</translation>
    </message>
    <message>
        <source>&amp;System</source>
        <translation>S&amp;ystème</translation>
    </message>
    <message>
        <source>&amp;Light</source>
        <translation>&amp;Clair</translation>
    </message>
    <message>
        <source>&amp;Dark</source>
        <translation>&amp;Sombre</translation>
    </message>
    <message>
        <source>idx %1 (gid 0x%2)</source>
        <extracomment>Names a record in undo steps and messages: %1 is its index, %2 its gid in hex digits</extracomment>
        <translation>idx %1 (gid 0x%2)</translation>
    </message>
    <message>
        <source>Delete record %1</source>
        <extracomment>Undo step: %1 names a record</extracomment>
        <translation>Supprimer l&apos;enregistrement %1</translation>
    </message>
    <message>
        <source>Delete %1 records</source>
        <extracomment>Undo step: %1 is a number of records (two or more)</extracomment>
        <translation>Supprimer %1 enregistrements</translation>
    </message>
    <message>
        <source>Add record %1</source>
        <extracomment>Undo step: %1 names a record</extracomment>
        <translation>Ajouter l&apos;enregistrement %1</translation>
    </message>
    <message>
        <source>Replace data of %1</source>
        <extracomment>Undo step: %1 names a record</extracomment>
        <translation>Remplacer les données de %1</translation>
    </message>
    <message>
        <source>Edit flags of %1</source>
        <extracomment>Undo step: %1 names a record</extracomment>
        <translation>Modifier les drapeaux de %1</translation>
    </message>
    <message>
        <source>Edit note of %1</source>
        <extracomment>Undo step: %1 names a record</extracomment>
        <translation>Modifier la note de %1</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Rétablir</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Exported %1 rows to %2</source>
        <extracomment>%1 is a number of rows, %2 a file name</extracomment>
        <translation>%1 lignes exportées vers %2</translation>
    </message>
    <message>
        <source>(not a picture record)</source>
        <translation>(pas un enregistrement d&apos;image)</translation>
    </message>
</context>
<context>
    <name>tallow::PaneFindBar</name>
    <message>
        <source>Find in &amp;pane:</source>
        <translation>&amp;Chercher dans le volet&#xa0;:</translation>
    </message>
    <message>
        <source>Find in pane</source>
        <translation>Chercher dans le volet</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Précédent</translation>
    </message>
    <message>
        <source>Previous match</source>
        <translation>Occurrence précédente</translation>
    </message>
    <message>
        <source>Previous match (Shift+F3)</source>
        <translation>Occurrence précédente (Maj+F3)</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Next match</source>
        <translation>Occurrence suivante</translation>
    </message>
    <message>
        <source>Next match (F3)</source>
        <translation>Occurrence suivante (F3)</translation>
    </message>
    <message>
        <source>Result of the search</source>
        <translation>Résultat de la recherche</translation>
    </message>
    <message>
        <source>Close find bar</source>
        <translation>Fermer la barre de recherche</translation>
    </message>
    <message>
        <source>Close find bar (Escape)</source>
        <translation>Fermer la barre de recherche (Échap)</translation>
    </message>
    <message>
        <source>This pane has no text to search</source>
        <translation>Ce volet n&apos;a pas de texte à chercher</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Introuvable</translation>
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
        <translation>Problèmes de lecture</translation>
    </message>
    <message>
        <source>The reader found no issues in %1.</source>
        <extracomment>%1 is a file name</extracomment>
        <translation>La lecture n&apos;a trouvé aucun problème dans %1.</translation>
    </message>
    <message>
        <source>The reader found %1 issue(s) in %2. Choose one to show the record at or after its position.</source>
        <extracomment>%1 is a number of issues, %2 a file name</extracomment>
        <translation>La lecture a trouvé %1 problème(s) dans %2. Choisissez-en un pour afficher l&apos;enregistrement à sa position ou après.</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Issue</source>
        <translation>Problème</translation>
    </message>
</context>
<context>
    <name>tallow::RecordTableModel</name>
    <message>
        <source>Deleted: the record&apos;s del flag is set.</source>
        <translation>Supprimé&#xa0;: le drapeau del de l&apos;enregistrement est levé.</translation>
    </message>
    <message>
        <source>Moved: the record&apos;s stored offset (%1) differs from its place in the file (%2).</source>
        <extracomment>%1 is the stored offset, %2 the record&apos;s actual position in the file</extracomment>
        <translation>Déplacé&#xa0;: la position enregistrée (%1) diffère de sa place dans le fichier (%2).</translation>
    </message>
    <message>
        <source>%1, deleted</source>
        <extracomment>Accessible text of a row: %1 is its record index</extracomment>
        <translation>%1, supprimé</translation>
    </message>
    <message>
        <source>%1, moved</source>
        <extracomment>Accessible text of a row: %1 is its record index</extracomment>
        <translation>%1, déplacé</translation>
    </message>
    <message>
        <source>GID (hex)</source>
        <translation>GID (hexa)</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Flags</source>
        <translation>Drapeaux</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Longueur</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>Position</translation>
    </message>
</context>
<context>
    <name>tallow::ReportDialog</name>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copier</translation>
    </message>
</context>
</TS>
