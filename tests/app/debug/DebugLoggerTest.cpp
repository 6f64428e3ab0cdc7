/*
 * Checks the loggers by the text they produce: value formatting, prefixes, indentation styles, tag
 * filtering and the places a log can go. Calls on a logger end up in its storage; the storages for
 * debug output and memo work line by line and hold an unfinished line until adln or their
 * destruction, which is why tests close a scope before comparing. A block opened with push ends
 * when the returned interface is released.
 */
#include "app/debug/Assertions.h"
#include "app/debug/DebugLogger.h"
#include "app/debug/SortieDebug.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

// A logger over a text storage the test can read.
class TLoggerTexte : public TLogger {
public:
    TLoggerTexte() : TLogger(std::make_unique<TStringStorage>()) {}
    QString Texte() const { return static_cast<TStringStorage*>(Storage())->GetAsString(); }
};

class TIndenterTest : public TDbgTagLogger {
public:
    using TDbgIndenter::FermerBloc;
    QString Texte() const { return QString::fromUtf8(Contenu()); }
};

class TMemo : public IMemoDebug {
public:
    void AjouterLigne(const QString& ALigne) override { Lignes << ALigne; }
    void DefilerEnBas() override { ++Defilements; }
    QStringList Lignes;
    int Defilements = 0;
};

// Records debug output for its own lifetime. The destructor clears the hook and does not restore
// an earlier one, so captures must not be nested.
class CaptureSortie {
public:
    CaptureSortie() { DefinirSortieDebug([this](const QString& t) { Lignes << t; }); }
    ~CaptureSortie() { DefinirSortieDebug({}); }
    QStringList Lignes;
};

} // namespace

TEST(Logger, ValeursEnChaine)
{
    TLoggerTexte l;
    // The largest uint32_t comes out as -1, read as a signed 32-bit value, while 65535 as uint16_t
    // stays 65535. ad_ adds a space after its value.
    l.ad(1.5).ad_(uint32_t(0xFFFFFFFF)).ad(true).adln(int32_t(-3));
    l.ad(uint16_t(65535)).ad_().ad(false).ad(1e20).adln();
    l.adfln("%d-%s", {4, "x"});
    EXPECT_EQ(l.Texte(), "1.5-1 true-3\r\n65535 false1E20\r\n4-x\r\n");
    l.Clear();
    EXPECT_EQ(l.Texte(), "");
}

TEST(Logger, PrefixesEnDebutDeLigne)
{
    TLoggerTexte l;
    // At the start of a line, the changed stack is written at once and the
    // line counts as started: a second push shows from the next line on.
    l.PushPrefixe("[a]").PushPrefixe("[b]");
    EXPECT_EQ(l.Texte(), "[a]");
    l.ad("x").adln();
    // The pop comes when [a][b] is already on the line, so y keeps both. The next one empties the
    // stack before z is written, so that line has no prefix.
    l.ad("y").PopPrefixe().adln();
    l.PopPrefixe().ad("z").adln();
    l.adln();
    EXPECT_EQ(l.Texte().toStdString(), "[a]x\r\n[a][b]y\r\nz\r\n\r\n");
}

TEST(Logger, TamponEtSortiesDeLigne)
{
    CaptureSortie capture;
    {
        TDebugStorage s;
        s.ad("un");
        s.ad_();
        s.ad("deux");
        s.adln();
        s.ad("partiel");
    }
    // The partial line goes out once, when the storage goes.
    EXPECT_EQ(capture.Lignes, (QStringList{"un deux", "partiel"}));

    TMemo memo;
    {
        TMemoStorage m(&memo);
        m.ad("a");
        m.adln();
        m.ad("b");
        // Drops the pending b but not the line a, already handed to the memo.
        m.clear();
        m.ad("c");
    }
    EXPECT_EQ(memo.Lignes, (QStringList{"a", "c"}));
    EXPECT_EQ(memo.Defilements, 2);

    QList<QStringList> boites;
    DefinirAfficheurBoiteDebug([&](const QString& c, const QString& t, uint32_t ty, const TypeNomsBoutons&) {
        boites << QStringList{c, t, QString::number(ty)};
        return IDOK;
    });
    {
        TDialogStorage d;
        d.ad("vu");
        d.adln();
    }
    DefinirAfficheurBoiteDebug({});
    EXPECT_EQ(boites, (QList<QStringList>{{"Debug log", "vu", QString::number(MB_ICONINFORMATION)}}));
}

TEST(Logger, FluxUtf8)
{
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    TUTF8StreamStorage s(&b);
    s.ad("é");
    s.ad("");
    s.ad_();
    s.adln();
    EXPECT_EQ(b.data(), QByteArray("\xC3\xA9 \r\n"));
    s.clear();
    EXPECT_TRUE(b.data().isEmpty());
    // Writing restarts at the beginning of the emptied stream: the data is x alone, with no gap
    // before it.
    s.ad("x");
    EXPECT_EQ(b.data(), QByteArray("x"));
}

TEST(Logger, StylesDIndentation)
{
    const struct {
        void (TDbgIndenter::*Style)();
        const char* Attendu;
    } cas[] = {
        {&TDbgIndenter::IndentArrow, "--> A\r\n  *** x\r\n  --> B\r\n    *** y\r\n  <-- B\r\n<-- A\r\n"},
        {&TDbgIndenter::IndentXML,
         "<node name=\"A\">\r\n  <log val=\"x\"/>\r\n  <node name=\"B\">\r\n    <log val=\"y\"/>\r\n  </node> <!-- B -->\r\n"
         "</node> <!-- A -->\r\n"},
        {&TDbgIndenter::IndentYAML, "A\r\n  log : x\r\n  B\r\n    log : y\r\n"},
    };
    for (const auto& c : cas) {
        TIndenterTest l;
        (l.*c.Style)();
        {
            // b is destroyed before a, in reverse order of declaration, so B closes inside A.
            IPtr<IIndentInterface> a = l.push("A");
            l.logln("x");
            IPtr<IIndentInterface> b = l.push("B");
            l.log("y").adln();
        }
        // An extra close with no open block writes nothing.
        l.FermerBloc();
        EXPECT_EQ(l.Texte().toStdString(), c.Attendu);
    }
}

TEST(Logger, EtiquettesEtSortieSecondaire)
{
    TIndenterTest l;
    // Tags are compared by address: the two hold the same value and are still told apart.
    const int cle = 0, autre = 0;
    l.log(&cle, "cache").adln();
    EXPECT_FALSE(l.push(&cle, "bloc"));
    EXPECT_EQ(l.Texte(), "");
    l.Tag(&cle);
    EXPECT_TRUE(l.isTagged(&cle));
    EXPECT_TRUE(l.isNotTagged(&autre));
    l.logln(&cle, "vu");
    // The refused tag silences the whole chain, "rien" and the line end included.
    l.log_(&autre, "cache").ad("rien").adln();
    EXPECT_EQ(l.Texte(), "*** vu\r\n");
    l.ClearTags();
    EXPECT_FALSE(l.isTagged(&cle));

    CaptureSortie capture;
    l.ToDebugString();
    l.ad("deux sorties").adln();
    // Ends the copy to debug output; the logger's own text goes on growing.
    l.Silent();
    l.ad("memoire seule").adln();
    EXPECT_EQ(capture.Lignes, QStringList{"deux sorties"});
    TMemo memo;
    l.ToMemo(&memo);
    l.adln("au memo");
    EXPECT_EQ(memo.Lignes, QStringList{"au memo"});
    EXPECT_TRUE(l.Texte().endsWith("deux sorties\r\nmemoire seule\r\nau memo\r\n"));
}

TEST(Logger, DumpEtInstancesPartagees)
{
    QTemporaryDir dossier;
    TIndenterTest l;
    l.adln("contenu");
    l.Dump(dossier.filePath("log.txt"));
    QFile f(dossier.filePath("log.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("contenu\r\n"));
    CaptureSortie capture;
    // The missing folder makes the save fail, which is reported on the debug output and not
    // thrown.
    l.Dump(dossier.filePath("absent/log.txt"));
    EXPECT_EQ(capture.Lignes, QStringList{"Debug Logger : save to file failed"});

    EXPECT_EQ(&TNilLogger::Instance(), &TNilLogger::Instance());
    TNilLogger::Instance().ad("perdu").adln();
    // The process's logger writes YAML: nothing on a block's end.
    TDebugLogger& d = DebugLogger();
    // This logger is shared by the whole process, so it is emptied before the check and again
    // after it.
    d.Clear();
    {
        IPtr<IIndentInterface> b = d.push("bloc");
    }
    EXPECT_EQ(d.Contenu(), QByteArray("bloc\r\n"));
    d.Clear();
}
