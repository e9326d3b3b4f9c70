#pragma once

#include <QString>
#include <QStringList>

#include <variant>

// The kind of a highlighted remark; the Help window draws each as the
// design system's banner of the same name.
enum class HelpNoteKind { info, warning, success };

QString toString(HelpNoteKind kind); // "info", "warning", "success"

// One typed piece of a help topic's content.
struct HelpBlock {
    struct Lede {
        QString text;
        bool operator==(const Lede&) const = default;
    };
    struct Heading {
        QString text;
        bool operator==(const Heading&) const = default;
    };
    struct Body {
        QString text;
        bool operator==(const Body&) const = default;
    };
    struct Bullets {
        QStringList items;
        bool operator==(const Bullets&) const = default;
    };
    // A command line the reader may copy.
    struct Command {
        QString text;
        bool operator==(const Command&) const = default;
    };
    struct Note {
        HelpNoteKind kind = HelpNoteKind::info;
        QString text;
        bool operator==(const Note&) const = default;
    };
    // A label and its address as text; an address that does not parse draws
    // nothing.
    struct Link {
        QString title;
        QString url;
        bool operator==(const Link&) const = default;
    };

    std::variant<Lede, Heading, Body, Bullets, Command, Note, Link> value;

    bool operator==(const HelpBlock&) const = default;

    static HelpBlock lede(QString text) { return {Lede{std::move(text)}}; }
    static HelpBlock heading(QString text) { return {Heading{std::move(text)}}; }
    static HelpBlock body(QString text) { return {Body{std::move(text)}}; }
    static HelpBlock bullets(QStringList items) { return {Bullets{std::move(items)}}; }
    static HelpBlock command(QString text) { return {Command{std::move(text)}}; }
    static HelpBlock note(HelpNoteKind kind, QString text) { return {Note{kind, std::move(text)}}; }
    static HelpBlock link(QString title, QString url) { return {Link{std::move(title), std::move(url)}}; }
};
