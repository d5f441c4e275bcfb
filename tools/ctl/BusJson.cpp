/*
 * Converts values received from the session bus into JSON. Qt hands these over either as plain
 * QVariants or as undecoded QDBusArgument streams. JsonOf unwraps the outer layers (argument
 * streams, variants and variant maps) and passes basic values to JsonOfBasic. JsonOfArgument walks
 * a stream recursively through arrays, maps and structures, and sends each embedded variant back
 * through JsonOf. Integers keep their signedness and width, object paths and signatures become
 * their text, and other basic types become their string form.
 */
#include "tools/ctl/BusJson.h"

#include <QStringList>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusSignature>
#include <QtDBus/QDBusVariant>

namespace ctl {

namespace {

Json::Value JsonOfArgument(const QDBusArgument& argument);

Json::Value JsonOfBasic(const QVariant& value)
{
    // Unsigned 8-, 16- and 32-bit values all become Json::UInt, so a byte of 200 is the number 200
    // and not a character; signed 16- and 32-bit values become Json::Int.
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
        return Json::UInt(value.toUInt());
    case QMetaType::Short:
    case QMetaType::Int:
        return Json::Int(value.toInt());
    case QMetaType::LongLong:
        return Json::Int64(value.toLongLong());
    case QMetaType::ULongLong:
        return Json::UInt64(value.toULongLong());
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QStringList: {
        Json::Value list(Json::arrayValue);
        for (const QString& text : value.toStringList())
            list.append(text.toStdString());
        return list;
    }
    default:
        break;
    }
    // Object paths and signatures are custom metatypes that cannot be switch cases, so they are
    // tested after the switch; everything else falls back to QVariant::toString, which yields
    // empty text for types it cannot convert.
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path().toStdString();
    if (value.metaType() == QMetaType::fromType<QDBusSignature>())
        return value.value<QDBusSignature>().signature().toStdString();
    return value.toString().toStdString();
}

Json::Value JsonOfArgument(const QDBusArgument& argument)
{
    // Each call reads the stream's current element and advances past it, so one call consumes
    // exactly one value; the array, map and structure loops rely on this to step through their
    // contents.
    switch (argument.currentType()) {
    case QDBusArgument::BasicType:
        return JsonOfBasic(argument.asVariant());
    case QDBusArgument::VariantType:
        // The variant's content may itself be a QDBusArgument, which JsonOf sends back into this
        // function.
        return JsonOf(qdbus_cast<QDBusVariant>(argument).variant());
    case QDBusArgument::ArrayType: {
        Json::Value list(Json::arrayValue);
        argument.beginArray();
        while (!argument.atEnd())
            list.append(JsonOfArgument(argument));
        argument.endArray();
        return list;
    }
    case QDBusArgument::MapType: {
        Json::Value object(Json::objectValue);
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            const Json::Value key = JsonOfArgument(argument);
            const Json::Value value = JsonOfArgument(argument);
            argument.endMapEntry();
            // JSON keys must be text, so string keys are used as they are and other keys, such as
            // integers, are written out with toStyledString.
            object[key.isString() ? key.asString() : key.toStyledString()] = value;
        }
        argument.endMap();
        return object;
    }
    // Structures have no field names, so their fields become a JSON array in order; for example, a
    // struct of a string and an integer gives ["text", 5].
    case QDBusArgument::StructureType: {
        Json::Value list(Json::arrayValue);
        argument.beginStructure();
        while (!argument.atEnd())
            list.append(JsonOfArgument(argument));
        argument.endStructure();
        return list;
    }
    default:
        // Element types not handled above become JSON null.
        return Json::Value();
    }
}

} // namespace

Json::Value JsonOf(const QVariant& value)
{
    // A QDBusArgument appears when Qt could not demarshal a compound value, such as a nested
    // dictionary, into a known C++ type; variant maps that are already decoded are walked here
    // directly.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return JsonOfArgument(value.value<QDBusArgument>());
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return JsonOf(value.value<QDBusVariant>().variant());
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        Json::Value object(Json::objectValue);
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object[it.key().toStdString()] = JsonOf(it.value());
        return object;
    }
    return JsonOfBasic(value);
}

} // namespace ctl
