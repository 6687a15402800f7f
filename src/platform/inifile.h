#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace platform {

// Reads and rewrites the settings file. Works on raw bytes so that lines it only carries through
// (comments, untouched values) come back exactly as they were, whatever their encoding. A file
// that starts with a UTF-16 byte-order mark is read as UTF-16 and written back so, mark included.
//
// Every write that changes the file replaces it whole and atomically; one that would leave its
// bytes as they are leaves the file alone. If another program changed the file since this
// object last read or wrote it, that content is taken as the base and this object's writes so far
// are applied on top, so neither side's changes are silently lost.
class IniFile {
public:
    explicit IniFile(const QString &path);

    // Lets tests act as another program that changes the file just before a write; the hook
    // is given the key about to be written.
    static void setBeforeSaveHook(std::function<void(const QString &key)> hook);

    bool existed() const;
    // False when the file existed but could not be read (another user's, or held open by a
    // program that shares it with no one); it then reads as empty.
    bool readable() const;
    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue) const;
    bool writeString(const QString &section, const QString &key, const QString &value);

private:
    struct Entry {
        bool isComment = false;
        QByteArray text; // the whole line for a comment, the trimmed key otherwise
        QByteArray value;
    };
    struct Section {
        QByteArray name;
        QList<Entry> entries;
    };
    struct Write {
        QByteArray section;
        QByteArray key;
        QByteArray value;
    };

    void parse(const QByteArray &content);
    void apply(const Write &write);
    void rebase(const QByteArray &content);
    const Entry *findEntry(const QByteArray &section, const QByteArray &key) const;
    // How the file's bytes stand for the text that parse() and render() work on.
    enum class Encoding { Plain, Utf8WithMark, Utf16LittleEndian, Utf16BigEndian };

    QByteArray decode(const QByteArray &content);
    QByteArray encode(const QByteArray &text) const;
    QByteArray render() const;
    bool save();

    QString m_path;
    bool m_existed = false;
    bool m_unreadable = false; // until a write managed to read it
    bool m_readFailed = false;
    Encoding m_encoding = Encoding::Plain;
    // The file as this object last read or wrote it; empty while there was none.
    std::optional<QByteArray> m_lastSeen;
    QList<Write> m_writes;
    QList<QByteArray> m_topComments;
    QList<Section> m_sections;
};

} // namespace platform
