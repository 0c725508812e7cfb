#pragma once

#include <QObject>
#include <QString>

namespace velto {

/// One sentence the announcer said, as the notification a screen reader finds: it keeps its words, so
/// that a reader that asks for them after the next sentence was said still hears this one.
class Announcement final : public QObject {
    Q_OBJECT

public:
    Announcement(QString sentence, QObject* parent) : QObject(parent), sentence_(std::move(sentence)) {}

    const QString& sentence() const { return sentence_; }

private:
    QString sentence_;
};

} // namespace velto
