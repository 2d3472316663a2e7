/*
 * Checks the codec for ruby markup, where a base is followed by its reading in 《》 and ｜ may mark
 * where the base begins. One table drives both Spoken, which puts the reading in the base's place,
 * and Shown, which keeps the base and drops the reading. Parse is compared span by span. Annotate
 * is checked for its exact output and then by sending that output back through Shown and Spoken.
 */
#include <QTest>

#include "codec/Ruby.h"

using namespace Qt::StringLiterals;

class tst_ruby : public QObject
{
    Q_OBJECT

private slots:
    void spokenAndShown_data();
    void spokenAndShown();
    void parse();
    void annotate_data();
    void annotate();
};

void tst_ruby::spokenAndShown_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << u"次は駅前です"_s << u"次は駅前です"_s << u"次は駅前です"_s;
    QTest::newRow("explicit base") << u"次は｜絵鞆2丁目《えともにちょうめ》です"_s
                                   << u"次はえともにちょうめです"_s << u"次は絵鞆2丁目です"_s;
    // Without ｜ only the kanji right before 《 are the base: the digit and 絵鞆 stay.
    QTest::newRow("kanji run") << u"絵鞆2丁目《ちょうめ》"_s << u"絵鞆2ちょうめ"_s
                               << u"絵鞆2丁目"_s;
    QTest::newRow("kanji run after kana")
        << u"つぎは南郷《なんごう》です"_s << u"つぎはなんごうです"_s << u"つぎは南郷です"_s;
    QTest::newRow("kanji with ヶ")
        << u"霞ヶ関《かすみがせき》"_s << u"かすみがせき"_s << u"霞ヶ関"_s;
    QTest::newRow("two spans") << u"｜JR《じぇいあーる》札幌駅《さっぽろえき》前"_s
                               << u"じぇいあーるさっぽろえき前"_s << u"JR札幌駅前"_s;
    QTest::newRow("ideograph outside the BMP") << u"𠮷野《よしの》"_s << u"よしの"_s << u"𠮷野"_s;
    // Kana right before 《 is no base without a ｜, so the marks stay in the text.
    QTest::newRow("no base") << u"えき《よみ》"_s << u"えき《よみ》"_s << u"えき《よみ》"_s;
    QTest::newRow("unclosed") << u"駅《えき"_s << u"駅《えき"_s << u"駅《えき"_s;
    QTest::newRow("bar without reading") << u"A｜B"_s << u"A｜B"_s << u"A｜B"_s;
    // With nothing to read, Spoken falls back to the base, and the marks vanish from both results.
    QTest::newRow("empty reading") << u"駅《》前"_s << u"駅前"_s << u"駅前"_s;
    QTest::newRow("empty explicit base") << u"｜《よみ》"_s << u"｜《よみ》"_s << u"｜《よみ》"_s;
    // The first span uses up the ｜, and B is not kanji, so 《び》 has no base and stays as text.
    QTest::newRow("bar of an earlier span not reused")
        << u"｜A《えー》B《び》"_s << u"えーB《び》"_s << u"AB《び》"_s;
    // The reading is え《き, and the second 》 is plain text after the span: it follows the reading in
    // Spoken and the base in Shown.
    QTest::newRow("reading runs to the first close")
        << u"駅《え《き》》"_s << u"え《き》"_s << u"駅》"_s;
}

void tst_ruby::spokenAndShown()
{
    QFETCH(QString, text);
    QFETCH(QString, spoken);
    QFETCH(QString, shown);
    QCOMPARE(codec::ruby::Spoken(text), spoken);
    QCOMPARE(codec::ruby::Shown(text), shown);
}

void tst_ruby::parse()
{
    const QList<codec::ruby::Span> spans =
        codec::ruby::Parse(u"次は｜大沢1丁目《おおさわいっちょうめ》です"_s);
    const QList<codec::ruby::Span> expected{{u"次は"_s, {}, false},
                                            {u"大沢1丁目"_s, u"おおさわいっちょうめ"_s, true},
                                            {u"です"_s, {}, false}};
    QCOMPARE(spans, expected);
    QVERIFY(codec::ruby::Parse(QString()).isEmpty());
}

void tst_ruby::annotate_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("annotated");

    QTest::newRow("stop name") << u"絵鞆2丁目"_s << u"えともにちょうめ"_s
                               << u"｜絵鞆2丁目《えともにちょうめ》"_s;
    QTest::newRow("no reading") << u"駅前"_s << QString() << u"駅前"_s;
    QTest::newRow("reading is the base") << u"えき"_s << u"えき"_s << u"えき"_s;
    // A 》 inside the reading would close the span early, so Annotate leaves it out: え》き is written
    // as えき.
    QTest::newRow("marks in the reading") << u"駅"_s << u"え》き"_s << u"｜駅《えき》"_s;
}

void tst_ruby::annotate()
{
    QFETCH(QString, base);
    QFETCH(QString, reading);
    QFETCH(QString, annotated);
    const QString text = codec::ruby::Annotate(base, reading);
    QCOMPARE(text, annotated);
    QCOMPARE(codec::ruby::Shown(text), base);
    // An empty reading makes Spoken give the base, and a reading with 》 comes back without it, so
    // neither can be compared with the input.
    if (!reading.isEmpty() && reading != base && !reading.contains(u'》'))
        QCOMPARE(codec::ruby::Spoken(text), reading);
}

QTEST_GUILESS_MAIN(tst_ruby)
#include "tst_ruby.moc"
