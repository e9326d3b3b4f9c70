#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// What the running host adds to the Mac's path rules (HostLayout and the
// platform Trash), in comparable forms.
struct HostPathRules {
    bool folds = true;
    QString usersFolder;       // comparable; empty where the Mac's "/Users" rules cover it
    QString usersFolderList;   // its list form
    QStringList separateHomes; // comparable
    QStringList blockedTrees;  // list form: system folders and drive folders
    QString trashFolder;       // comparable: what the user sees as the Trash
    QString trashRoot;         // comparable: the folder that holds it and its records
};

// The home a check is made against, together with the host it is made on:
// read once, then shared by every path the check compares (and by the
// threads that judge them; it is never changed after it is made).
class ComparableHome {
public:
    // `home` as the rules are given it, normalised against itself.
    explicit ComparableHome(const QString& home);
    // A home given in its comparable form already.
    static ComparableHome fromComparable(const QString& comparableHome);

    const QString& given() const;  // as given: what a leading "~" of a path expands to
    const QString& path() const;   // comparable form
    const QString& listed() const; // list form (SystemJunkPaths::listForm)
    const HostPathRules& host() const;

    // A personal folder the host names for this home (HostLayout::personalFolders).
    struct PersonalFolder {
        QString path;   // comparable form
        QString listed; // list form
    };
    // Asked of the host once, on first use; empty where it names none.
    const QList<PersonalFolder>& personalFolders() const;

    struct Data; // made in ComparablePath.cpp only

private:
    explicit ComparableHome(std::shared_ptr<Data> data);
    std::shared_ptr<Data> d;
};

// One path in the forms the rules compare, computed once per check rather
// than again by every rule: normalised (real case), comparable (the home and
// its owner are compared in this form), folded for the fixed lists of folder
// names, and the remainder below the home. On a host whose names fold, the
// comparable form already is the folded one.
class ComparablePath {
public:
    // `path` normalised against the home's given text ("~" expanded).
    ComparablePath(const QString& path, const ComparableHome& home);
    // A path taken as normalised already (where a view's folder really is).
    static ComparablePath ofNormalized(const QString& normalizedPath, const ComparableHome& home);
    // A path given in its comparable form already.
    static ComparablePath fromComparable(const QString& comparablePath, const ComparableHome& home);

    const QString& normalized() const { return m_normalized; }
    const QString& path() const { return m_path; }
    const QString& listed() const { return m_listed; }
    // Whether the comparable path is the home or lies inside it
    // (SystemJunkPaths::isInside), and then the remainder below the home in list
    // form ("/library/caches/x"; empty for the home itself).
    bool insideHome() const { return m_insideHome; }
    const QString& belowHome() const { return m_belowHome; }
    const ComparableHome& home() const { return m_home; }

private:
    ComparablePath(QString normalized, QString comparable, const ComparableHome& home);

    QString m_normalized;
    QString m_path;
    QString m_listed;
    QString m_belowHome;
    bool m_insideHome = false;
    ComparableHome m_home;
};
