/*
 * Puts message, input and file dialogs behind one interface, with a host that opens Qt dialogs and
 * a host that records each request and answers from queues. Both hosts take a message box's
 * default button from the same table, so a scripted run with no answer left gives the button that
 * is preselected on screen. File requests are first reduced to a list of wildcard patterns, which
 * a proxy model then applies to the listing. A cancelled input or file dialog comes back as
 * nullopt, which callers must keep apart from an empty text.
 */
#include "platform/forms/Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QFileSystemModel>

namespace forms {

// Rows follow the button set, columns the first, second and third default. Shorter sets repeat
// their last button to fill the row. Style 292 (4 + 32 + 256) gives row 4 and column 1, so vbNo.
int defaultButtonResult(int style) {
  static const int kButtons[][3] = {
      {vbOK, vbOK, vbOK},          {vbOK, vbCancel, vbCancel},   {vbAbort, vbRetry, vbIgnore},
      {vbYes, vbNo, vbCancel},     {vbYes, vbNo, vbNo},          {vbRetry, vbCancel, vbCancel},
  };
  int buttons = style & 7;
  // The mask lets 6 and 7 through, which have no row; they count as a plain OK box.
  if (buttons > 5) buttons = 0;
  // 0, 256 and 512 become 0, 1 and 2; both bits together give 3, which falls back to the first
  // button.
  int def = (style >> 8) & 3;
  if (def > 2) def = 0;
  return kButtons[buttons][def];
}

// Joins the patterns of all pairs: "Sound|*.wav;*.mid|All|*.*" gives "*.wav", "*.mid" and "*.*". A
// description alone has no second part and gives an empty list, which matchesPatterns takes as no
// restriction.
QStringList filterPatterns(const FileDialogRequest& request) {
  QStringList patterns;
  const QStringList parts = request.filter.split('|');
  // "Description|pattern|Description|pattern": every second part is a pattern list.
  for (int i = 1; i < parts.size(); i += 2)
    for (const QString& p : parts[i].split(';', Qt::SkipEmptyParts)) patterns << p.trimmed();
  // A wildcard file name lists what it matches, as typing it in the dialog would.
  if (request.fileName.contains('*') || request.fileName.contains('?')) {
    // The wildcard name replaces the filter's patterns; added to them, it could only widen the
    // listing.
    patterns.clear();
    for (const QString& p : request.fileName.split(';', Qt::SkipEmptyParts)) patterns << p.trimmed();
  }
  return patterns;
}

bool matchesPatterns(const QString& fileName, const QStringList& patterns) {
  if (patterns.isEmpty()) return true;
  for (const QString& p : patterns) {
    // The converted expression is anchored at both ends: "*.wav" accepts "A.WAV" but not
    // "a.wav.bak", and "*.*" needs a dot in the name.
    QRegularExpression re(QRegularExpression::wildcardToRegularExpression(p),
                          QRegularExpression::CaseInsensitiveOption);
    if (re.match(fileName).hasMatch()) return true;
  }
  return false;
}

// ---- Qt host --------------------------------------------------------------

namespace {
// What a title bar takes besides its title: the window's icon, the close,
// maximise and minimise buttons and the margins between them.
constexpr int kTitleBarButtons = 120;
}  // namespace

int QtDialogHost::msgBox(const QString& prompt, int style, const QString& title) {
  QMessageBox box(parent_);
  // The desktop fills an empty title with the application's name; a box meant
  // to have none gets a blank one.
  box.setWindowTitle(title.isEmpty() ? QStringLiteral(" ") : title);
  box.setText(prompt);
  // The icon is one value in these bits, not a set of flags: 48 is vbExclamation, not vbCritical
  // with vbQuestion.
  switch (style & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  struct B {
    QMessageBox::StandardButton qt;
    int result;
  };
  // The order must stay that of the rows in defaultButtonResult, since both are indexed by the
  // same low bits of the style.
  static const std::vector<std::vector<B>> kSets = {
      {{QMessageBox::Ok, vbOK}},
      {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}},
      {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}},
      {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}},
      {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}},
      {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}},
  };
  int set = style & 7;
  if (set > 5) set = 0;
  const int def = defaultButtonResult(style);
  for (const B& b : kSets[set]) {
    QPushButton* button = box.addButton(b.qt);
    if (b.result == def) box.setDefaultButton(button);
  }
  // As wide as its title needs in the title bar, beside the bar's buttons.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    // Measured in bold, the wider case, so that a bold title bar font fits too. A title 200 pixels
    // wide asks for 320.
    QFont bold = box.font();
    bold.setBold(true);
    const int need = QFontMetrics(bold).horizontalAdvance(title) + kTitleBarButtons;
    // A spacer without height in a new row across all columns widens the layout and adds nothing
    // visible; the layout owns it.
    grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  box.exec();
  auto* clicked = box.clickedButton();
  for (const B& b : kSets[set])
    if (clicked == box.button(b.qt)) return b.result;
  // Closed without a button: the escape answer.
  return kSets[set].size() == 1 ? vbOK : (set == 4 ? vbNo : vbCancel);
}

// OK on an empty field returns an empty string, not nullopt.
std::optional<QString> QtDialogHost::inputBox(const QString& prompt, const QString& title,
                                              const QString& defaultText) {
  bool ok = false;
  QString text = QInputDialog::getText(parent_, title, prompt, QLineEdit::Normal, defaultText, &ok);
  if (!ok) return std::nullopt;
  return text;
}

namespace {
// Lists folders and the files that match the patterns in any letter case.
class PatternProxy : public QSortFilterProxyModel {
 public:
  explicit PatternProxy(QStringList patterns) : patterns_(std::move(patterns)) {}

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    auto* fs = qobject_cast<QFileSystemModel*>(sourceModel());
    if (!fs) return true;
    QModelIndex idx = fs->index(row, 0, parent);
    // Folders pass whatever their name, or the user could not browse into them.
    if (fs->isDir(idx)) return true;
    return matchesPatterns(fs->fileName(idx), patterns_);
  }

 private:
  QStringList patterns_;
};
}  // namespace

std::optional<QString> QtDialogHost::fileDialog(const FileDialogRequest& request) {
  QFileDialog dialog(parent_, request.title.isEmpty() ? (request.save ? "Save As" : "Open")
                                                      : request.title);
  // The proxy model below works only in Qt's own dialog, not in the platform's.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Choosing an existing file to save over is the user's answer already: the
  // caller replaces it without a question.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QStringList patterns = filterPatterns(request);
  // The filter list shows the descriptions as given; the patterns do the listing.
  QStringList names;
  const QStringList parts = request.filter.split('|');
  // Descriptions are the even parts, the counterpart of the odd parts read by filterPatterns.
  for (int i = 0; i < parts.size(); i += 2)
    if (!parts[i].isEmpty()) names << parts[i];
  dialog.setNameFilters(names.isEmpty() ? QStringList{"*"} : names);
  // AllDirs keeps name filters away from folders, so that they stay listed here as well as in the
  // proxy.
  dialog.setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::AllDirs);
  // The dialog takes ownership of the proxy. Its patterns are fixed for the whole dialog,
  // whichever description the user selects.
  dialog.setProxyModel(new PatternProxy(patterns));
  const bool wildcard = request.fileName.contains('*') || request.fileName.contains('?');
  // A wildcard name has already become the pattern list and names no file to select.
  if (!wildcard && !request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(dialog.selectedFiles().first());
}

// ---- scripted host --------------------------------------------------------

int ScriptedDialogHost::msgBox(const QString& prompt, int style, const QString& title) {
  // Recorded before the answer is looked up, so a dialog without a queued answer still shows up in
  // the record.
  shown.push_back({Shown::MsgBox, prompt, style, title, {}});
  if (msgAnswers_.empty()) return defaultButtonResult(style);
  int r = msgAnswers_.front();
  msgAnswers_.pop_front();
  return r;
}

std::optional<QString> ScriptedDialogHost::inputBox(const QString& prompt, const QString& title,
                                                    const QString& defaultText) {
  shown.push_back({Shown::InputBox, prompt, 0, title, {}, defaultText});
  if (inputAnswers_.empty()) return std::nullopt;
  // A queued nullopt plays a cancel at a chosen point of the script; an empty queue cancels every
  // later box.
  auto r = inputAnswers_.front();
  inputAnswers_.pop_front();
  return r;
}

std::optional<QString> ScriptedDialogHost::fileDialog(const FileDialogRequest& request) {
  shown.push_back({request.save ? Shown::SaveFile : Shown::OpenFile, request.fileName, 0,
                   request.title, request.filter});
  if (fileAnswers_.empty()) return std::nullopt;
  auto r = fileAnswers_.front();
  fileAnswers_.pop_front();
  return r;
}

std::vector<QString> ScriptedDialogHost::messages() const {
  std::vector<QString> out;
  for (const auto& s : shown)
    if (s.kind == Shown::MsgBox) out.push_back(s.prompt);
  return out;
}

}  // namespace forms
