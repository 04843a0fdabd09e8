#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A compiled Windows resource file (.res): a sequence of resources, each a
// header (type, name, language, flags) followed by its data.
struct ResourceId {
    bool isNumber = false;
    quint16 number = 0;
    QString name;

    bool is(quint16 n) const { return isNumber && number == n; }
};

struct Resource {
    ResourceId type;
    ResourceId name;
    quint16 language = 0;
    QByteArray data;
};

// All resources of the file, the leading empty entry left out; an empty
// list if the file is malformed.
QList<Resource> parseResFile(const QByteArray& bytes);

// The resource of the given numeric type and number, or nullptr.
const Resource* findResource(const QList<Resource>& resources, quint16 type, quint16 name);

// One block of a version resource: its key, its value and its sub-blocks.
struct VersionBlock {
    QString key;
    quint16 type = 0; // 1: the value is text, 0: binary
    QByteArray value;
    QList<VersionBlock> children;

    QString text() const; // a text value, without its terminating zero
    const VersionBlock* child(const QString& k) const;
};

// The root block (VS_VERSION_INFO) of a version resource's data; a block
// with an empty key if the data is malformed.
VersionBlock parseVersionInfo(const QByteArray& data);
