#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

// Reads and rewrites the settings file. Works on raw bytes so that lines it only carries through
// (comments, untouched values) come back exactly as they were, whatever their encoding.
class IniFile {
public:
    explicit IniFile(const QString &path);

    bool existed() const;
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

    void parse(const QByteArray &content);
    const Entry *findEntry(const QByteArray &section, const QByteArray &key) const;
    QByteArray render() const;
    bool save() const;

    QString m_path;
    bool m_existed = false;
    bool m_unreadable = false;
    QList<QByteArray> m_topComments;
    QList<Section> m_sections;
};

} // namespace platform
