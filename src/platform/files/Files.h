// The program's folder and numbered files (free file number, open, append,
// read, close, length), with the toolkit's error numbers.
#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <vector>

class QFile;

namespace files {

// The folder that holds the program file, where set.dat and tmp.tmp live.  An
// installed program's folder may be read-only: then the user's data folder
// for the program takes its place.
QString programFolder();
// Tests point it at a folder of their own ("" restores the default).
void setProgramFolder(const QString& folder);
// Folder + "/" + name.
QString inProgramFolder(const QString& name);

enum class Mode { Input, Output, Append, BinaryRead, BinaryWrite };

class FileTable {
 public:
  FileTable();
  ~FileTable();
  // The lowest file number not in use (1..255).
  int FreeFile() const;
  // Errors: 52 bad file number, 55 already open, 53 not found (reading),
  // 75 path/file access error, 76 path not found.
  void Open(const QString& path, Mode mode, int number);
  void Close(int number);  // error 52 when not open
  bool isOpen(int number) const;
  void CloseAll();
  // Writes bytes (binary) or text (sequential) at the end / current position.
  void Put(int number, const QByteArray& bytes);
  void PrintLine(int number, const QString& line);  // the line and CR LF
  // Reads the whole rest of a file (binary).
  QByteArray GetAll(int number);
  // Sequential input: the next comma- or line-separated item; EOF at the end.
  QString InputItem(int number);
  bool Eof(int number) const;
  qint64 LOF(int number) const;

 private:
  QFile& file(int number) const;
  std::map<int, std::unique_ptr<QFile>> open_;
};

// Writes a whole file anew.  The pieces go, in order, into a new file beside
// path, which takes path's place only once it is complete and on the disk; a
// link at path is followed, and a file it replaces leaves its permissions to
// it.  On a failure the new file is removed and path is left as it was.
// Errors: 76 path not found, 75 path/file access error, 61 disk full.
void ReplaceFile(const QString& path, const std::vector<QByteArray>& parts);

// True when the file is empty or missing, or its last line ends (in LF, as
// CR LF does): a line appended to it then stands on a line of its own.
bool endsWithLineEnd(const QString& path);

// Deletes a file: error 53 when it does not exist, 75 when it cannot be deleted.
void Kill(const QString& path);
bool exists(const QString& path);

}  // namespace files
