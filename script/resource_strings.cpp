/*
 * Maps resource numbers to fixed texts in three languages and returns the text for the language
 * chosen last. kRows pairs each number with one text per entry of kLanguages, in the same order,
 * so a language's position in kLanguages is the column read from every row. SetLanguage turns a
 * name into that column and stores it atomically. Get finds the row for a number and reads the
 * stored column. A language change and a lookup may therefore run on different threads without
 * sharing any other state.
 */
#include "script/resource_strings.h"

#include <algorithm>
#include <array>

#include "platform/text_case.h"

namespace quillset::script {
namespace {

// Position 0 is what the constructor and any unmatched name select, so the English texts sit
// first.
constexpr std::array<std::string_view, 3> kLanguages = {"English", "German", "French"};

// One table entry: a resource number and its texts, where texts[i] is the text in kLanguages[i]
// and the array length follows kLanguages.
struct Row {
  ResourceString id;
  std::array<std::string_view, kLanguages.size()> texts;
};

// By resource number; German and French in Windows-1252.
constexpr Row kRows[] = {
    {kResDeleteMode, {"At least one delete mode must be selected",
     "Mindestens ein L\xF6schmodus muss gew\xE4hlt sein",
     "Au moins un mode de suppression doit \xEAtre s\xE9lectionn\xE9"}},
    {kResTargetFolder, {"A target folder must be specified for files that are being installed.\rThe value $TARGETDIR$ represents the destination folder chosen by the user.",
     "F\xFCr die zu installierenden Dateien muss ein Zielordner angegeben werden.\rDer Wert $TARGETDIR$ steht f\xFCr den vom Benutzer gew\xE4hlten Zielordner.",
     "Un dossier cible doit \xEAtre indiqu\xE9 pour les fichiers install\xE9s.\rLa valeur $TARGETDIR$ repr\xE9sente le dossier de destination choisi par l'utilisateur."}},
    {kResVariableNotDefined, {"Variable not defined: ",
     "Variable nicht definiert: ",
     "Variable non d\xE9" "finie : "}},
    {kResExpressionSyntax, {"Syntax error in expression. Please review the help topic \"Evaluate Expression\" for the correct syntax.",
     "Syntaxfehler im Ausdruck. Die richtige Syntax beschreibt das Hilfethema \"Evaluate Expression\".",
     "Erreur de syntaxe dans l'expression. La rubrique d'aide \"Evaluate Expression\" d\xE9" "crit la syntaxe correcte."}},
    {kResLabelUndefined, {"LABEL undefined: ",
     "LABEL nicht definiert: ",
     "LABEL non d\xE9" "fini : "}},
    {kResDialogName, {"Dialog name not specified",
     "Kein Dialogname angegeben",
     "Nom de bo\xEEte de dialogue non indiqu\xE9"}},
    {kResWizardLoopContent, {"Statements other than DISPLAY DIALOG not allowed inside WIZARD LOOP",
     "In WIZARD LOOP sind nur DISPLAY DIALOG-Anweisungen erlaubt",
     "Seules les instructions DISPLAY DIALOG sont permises dans WIZARD LOOP"}},
    {kResCompiledSuccessfully, {"Script compiled successfully",
     "Skript erfolgreich kompiliert",
     "Script compil\xE9 avec succ\xE8s"}},
    {kResLabelNested, {"LABEL statements cannot be nested inside loops/conditionals",
     "LABEL-Anweisungen d\xFCrfen nicht in Schleifen oder Bedingungen stehen",
     "Les instructions LABEL ne peuvent pas \xEAtre imbriqu\xE9" "es dans des boucles ou des conditions"}},
    {kResInsufficientEnds, {"Insufficient END statements",
     "Zu wenige END-Anweisungen",
     "Instructions END insuffisantes"}},
    {kResTooManyEnds, {"Too many END statements",
     "Zu viele END-Anweisungen",
     "Trop d'instructions END"}},
    {kResLabelRedefined, {"LABEL re-defined: ",
     "LABEL erneut definiert: ",
     "LABEL red\xE9" "fini : "}},
    {kResWebMediaName, {"Web Media Block name must be a legal file name",
     "Der Name eines Web-Medienblocks muss ein g\xFCltiger Dateiname sein",
     "Le nom d'un bloc de m\xE9" "dia web doit \xEAtre un nom de fichier valide"}},
    {kResWebMediaUrl, {"Web Media Block must have at least one download URL",
     "Ein Web-Medienblock braucht mindestens eine Download-URL",
     "Un bloc de m\xE9" "dia web doit avoir au moins une URL de t\xE9l\xE9" "chargement"}},
    {kResVariableRequired, {"Variable required",
     "Variable erforderlich",
     "Variable requise"}},
    {kResArchiveNotFound, {"The archive file was not found",
     "Die Archivdatei wurde nicht gefunden",
     "Le fichier d'archive est introuvable"}},
    {kResArchiveIllegalPath, {"Illegal path used in a wildcard expression",
     "Unzul\xE4ssiger Pfad in einem Platzhalterausdruck",
     "Chemin non autoris\xE9 dans une expression g\xE9n\xE9rique"}},
    {kResArchiveCannotOpen, {"The archive cannot be opened: unsupported archive or incorrect password",
     "Das Archiv kann nicht ge\xF6" "ffnet werden: nicht unterst\xFCtztes Archiv oder falsches Kennwort",
     "Impossible d'ouvrir l'archive : archive non prise en charge ou mot de passe incorrect"}},
    {kResArchiveGeneralFailure, {"General failure opening archive",
     "Allgemeiner Fehler beim \xD6" "ffnen des Archivs",
     "\xC9" "chec g\xE9n\xE9ral \xE0 l'ouverture de l'archive"}},
};

}  // namespace

// Column 0, the English texts, until SetLanguage picks another.
ResourceStrings::ResourceStrings() : language_(0) {}

void ResourceStrings::SetLanguage(std::string_view language_name) {
  // Stays 0 when no name matches, so a language without texts, such as "Japanese", reads the
  // English column.
  int column = 0;
  for (size_t i = 0; i < kLanguages.size(); ++i)
    if (platform::EqualsIgnoreCase(kLanguages[i], language_name)) column = static_cast<int>(i);
  // Relaxed order is enough because the tables are constant, so the column number is the only
  // shared state a reading thread needs.
  language_.store(column, std::memory_order_relaxed);
}

std::string ResourceStrings::Get(int id) const {
  // Scans the rows in order for the first whose number equals id, compared as int so any number
  // can be asked for, including ones outside the enum.
  const Row* row = std::find_if(std::begin(kRows), std::end(kRows), [id](const Row& r) { return static_cast<int>(r.id) == id; });
  // A number without a row, such as 65095 between the two runs of numbers, yields an empty string
  // rather than an error.
  if (row == std::end(kRows)) return {};
  // Copies the chosen view into a new string. The column is always 0 to 2, since only the
  // constructor and SetLanguage store it, each with a kLanguages index. After
  // SetLanguage("German"), Get(kResArchiveNotFound) returns texts[1] of that row.
  return std::string(row->texts[static_cast<size_t>(language_.load(std::memory_order_relaxed))]);
}

}  // namespace quillset::script
