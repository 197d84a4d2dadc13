/*
 * Drives the Numeric input through its inner text box, with typed keys, pasted text and its
 * setters, and checks the text it shows, its Value, its limits and the signals it raises. Type
 * focuses the box and selects all before PressKeys sends the keys, so each row replaces what is
 * shown instead of adding to it. init sets a German locale before every test, which makes the
 * shown decimal separator a comma. Each test builds its own Numeric and sets capacity and sign
 * before the limits, because the limit setters clamp against them, as the limits test shows.
 */
#include "controls/focusvalidator.h"
#include "controls/numeric.h"
#include "operatorkeys.h"
#include "rendercheck.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace
{
// The character Numeric puts between groups of thousands when a mask groups them.
const QString Nbsp = QString(QChar(0x00A0));

// Codes chooses how Cyrillic characters in Keys are sent: with the codes of the Latin keys under
// them or with their own codes; typedText runs every row both ways.
void Type(Numeric &Input, const QString &Keys, CyrillicKeyCodes Codes = CyrillicKeyCodes::OfLatinKeys)
{
    Input.TextBox()->setFocus();
    Input.TextBox()->selectAll();
    PressKeys(Input.TextBox(), Keys, Codes);
}

// The raw text of the box, separators and group characters included, not the parsed Value.
QString Shown(const Numeric &Input)
{
    return Input.TextBox()->text();
}
} // namespace

class TestNumeric : public QObject
{
    Q_OBJECT

private slots:

    void init()
    {
        // init runs before every test function, so each starts in this locale; expected texts
        // therefore show a comma, while a typed point is still taken.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void typedText_data()
    {
        // precOrder is the count of digits after the separator (0 means whole numbers), sign
        // allows negatives, and capacity caps the whole digits.
        QTest::addColumn<int>("precOrder");
        QTest::addColumn<bool>("sign");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        // A minus takes effect wherever it is typed, and a plus makes the number positive again.
        QTest::newRow("minus after the number") << 0 << true << 6 << QStringLiteral("5-") << QStringLiteral("-5");
        QTest::newRow("plus anywhere") << 0 << true << 6 << QStringLiteral("-5+") << QStringLiteral("5");
        QTest::newRow("plus before") << 0 << true << 6 << QStringLiteral("+-5") << QStringLiteral("5");
        // In whole numbers a separator drops every digit typed after it: "1,5" shows 1.
        QTest::newRow("comma with whole numbers") << 0 << false << 6 << QStringLiteral("1,5") << QStringLiteral("1");
        QTest::newRow("kopecks of whole roubles") << 0 << false << 6 << QStringLiteral("12.50") << QStringLiteral("12");
        QTest::newRow("erased by BackSpace") << 0 << false << 6 << QStringLiteral("60EBB50") << QStringLiteral("50");
        QTest::newRow("erased by Delete") << 0 << false << 6 << QStringLiteral("60HXX50") << QStringLiteral("50");
        QTest::newRow("decimals erased by BackSpace")
            << 2 << false << 6 << QStringLiteral("60EBBBBB12,50") << QStringLiteral("12,50");
        QTest::newRow("decimals erased by Delete")
            << 2 << false << 6 << QStringLiteral("60HXXX12.5") << QStringLiteral("12,50");
        // One typed decimal is padded to two: 1,5 shows 1,50.
        QTest::newRow("comma with decimals") << 2 << false << 6 << QStringLiteral("1,5") << QStringLiteral("1,50");
        QTest::newRow("point with decimals") << 2 << false << 6 << QStringLiteral("1.5") << QStringLiteral("1,50");
        QTest::newRow("lone minus") << 0 << true << 6 << QStringLiteral("-") << QStringLiteral("0");
        // Capacity 2 holds the value at 99 when a third digit is typed.
        QTest::newRow("beyond capacity") << 0 << false << 2 << QStringLiteral("123") << QStringLiteral("99");
        QTest::newRow("negative beyond capacity") << 0 << true << 2 << QStringLiteral("123-") << QStringLiteral("-99");
        QTest::newRow("minus without sign") << 0 << false << 6 << QStringLiteral("12-") << QStringLiteral("12");
        QTest::newRow("letters dropped") << 0 << false << 6 << QStringLiteral("4a2") << QStringLiteral("42");
        // The second extra decimal does not carry in: 2.25 with one decimal shows 2,2.
        QTest::newRow("more decimals rounded") << 1 << false << 6 << QStringLiteral("2.25") << QStringLiteral("2,2");
        // A separator key removes no digits; only erasing and typing over a selection do.
        QTest::newRow("separator inside whole digits")
            << 0 << false << 6 << QStringLiteral("1234LL,") << QStringLiteral("1234");
        QTest::newRow("separator inside kopeck digits")
            << 2 << false << 6 << QStringLiteral("1234LL,") << QStringLiteral("1234,00");
        QTest::newRow("separator over selected whole digits")
            << 0 << false << 6 << QStringLiteral("1234HR>>.") << QStringLiteral("14");
        QTest::newRow("separator over selected kopeck digits")
            << 2 << false << 6 << QStringLiteral("1234HR>>.") << QStringLiteral("14,00");
        // A separator after both kopeck digits changes nothing.
        QTest::newRow("separator after the kopecks")
            << 2 << false << 6 << QStringLiteral("12,50,") << QStringLiteral("12,50");
        // The second point is ignored and the 2 and 3 fill the kopecks: 1,23. Pasting the same
        // text instead keeps the last point, as pastedTextKeepsTheLastPoint shows.
        QTest::newRow("separator among the kopecks")
            << 2 << false << 6 << QStringLiteral("1.2.3") << QStringLiteral("1,23");
        // Keys that edit nothing, between the separator and the kopecks.
        QTest::newRow("NumLock before whole kopecks")
            << 0 << false << 6 << QStringLiteral("12,N50") << QStringLiteral("12");
        QTest::newRow("NumLock before kopecks")
            << 2 << false << 6 << QStringLiteral("12,N50") << QStringLiteral("12,50");
        QTest::newRow("moves before whole kopecks")
            << 0 << false << 6 << QStringLiteral("12,CSELRH50") << QStringLiteral("12");
        QTest::newRow("moves before kopecks")
            << 2 << false << 6 << QStringLiteral("12,CSELRH50") << QStringLiteral("12,50");
        // The step key adds one to the whole part and the pending separator survives it, so 50
        // still goes to the kopecks: 12 becomes 13 and then 13,50.
        QTest::newRow("step before whole kopecks")
            << 0 << false << 6 << QStringLiteral("12,U50") << QStringLiteral("13");
        QTest::newRow("step before kopecks") << 2 << false << 6 << QStringLiteral("12,U50") << QStringLiteral("13,50");
        // Erasing everything erases the kopecks too.
        QTest::newRow("erased after select-all") << 0 << false << 6 << QStringLiteral("12AX50") << QStringLiteral("50");
        // Once all of 12,50 is erased, the 50 typed next is whole again: 50,00, not 0,50.
        QTest::newRow("decimals erased by Delete from the start")
            << 2 << false << 6 << QStringLiteral("12,50HXXXXXXXXXXXX50") << QStringLiteral("50,00");
        QTest::newRow("decimals erased after select-all")
            << 2 << false << 6 << QStringLiteral("12,50AX50") << QStringLiteral("50,00");
        QTest::newRow("minus typed first") << 0 << true << 6 << QStringLiteral("-50") << QStringLiteral("-50");
        // After the digits are erased, a minus typed into the empty box still takes effect.
        QTest::newRow("minus typed first after erasing")
            << 0 << true << 6 << QStringLiteral("12BB-50") << QStringLiteral("-50");
        QTest::newRow("minus typed first before kopecks")
            << 2 << true << 6 << QStringLiteral("-50,5") << QStringLiteral("-50,50");
        // A sign where none is taken edits nothing: the digits typed after it keep their places.
        QTest::newRow("minus first without sign")
            << 2 << false << 6 << QStringLiteral("A-1234") << QStringLiteral("1234,00");
        QTest::newRow("minus first before kopecks without sign")
            << 2 << false << 6 << QStringLiteral("A-12,50") << QStringLiteral("12,50");
        QTest::newRow("plus first without sign")
            << 2 << false << 6 << QStringLiteral("A+50") << QStringLiteral("50,00");
        QTest::newRow("whole minus first without sign")
            << 0 << false << 6 << QStringLiteral("A-50") << QStringLiteral("50");
        QTest::newRow("whole plus first without sign")
            << 0 << false << 6 << QStringLiteral("A+50") << QStringLiteral("50");
        QTest::newRow("signs among kopecks without sign")
            << 2 << false << 6 << QStringLiteral("12,-5+0") << QStringLiteral("12,50");
        QTest::newRow("signs among whole kopecks without sign")
            << 0 << false << 6 << QStringLiteral("12,-5+0") << QStringLiteral("12");
        // The Russian layout's separator keys.
        QTest::newRow("russian comma key") << 2 << false << 6 << QStringLiteral("12б5") << QStringLiteral("12,50");
        QTest::newRow("russian point key") << 2 << false << 6 << QStringLiteral("12ю50") << QStringLiteral("12,50");
        QTest::newRow("russian point key with caps")
            << 2 << false << 6 << QStringLiteral("12Ю50") << QStringLiteral("12,50");
        QTest::newRow("russian comma key in whole numbers")
            << 0 << false << 6 << QStringLiteral("12б5") << QStringLiteral("12");
        QTest::newRow("russian point key in whole numbers")
            << 0 << false << 6 << QStringLiteral("12ю50") << QStringLiteral("12");
        QTest::newRow("russian separator after minus")
            << 2 << true << 6 << QStringLiteral("A-12ю5") << QStringLiteral("-12,50");
        // Cyrillic letters are dropped like Latin ones, leaving 42,00.
        QTest::newRow("russian letters dropped")
            << 2 << false << 6 << QStringLiteral("4жx2") << QStringLiteral("42,00");
    }

    void typedText()
    {
        QFETCH(int, precOrder);
        QFETCH(bool, sign);
        QFETCH(int, capacity);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        // A fresh Numeric for each call, so the second run starts as clean as the first.
        const auto shownAfter = [&](CyrillicKeyCodes Codes) {
            Numeric input;
            input.SetPrecOrder(precOrder);
            input.SetCapacity(capacity);
            input.SetSign(sign);
            // Limits are set after capacity and sign and are clamped to them, so 999999999 ends at
            // the largest number the capacity holds.
            input.SetMaxValue(999999999);
            input.SetMinValue(sign ? -999999999 : 0);
            input.show();
            Type(input, keys, Codes);
            return Shown(input);
        };
        // The same keys must give the same text whether Cyrillic characters arrive with Latin key
        // codes or with their own.
        QCOMPARE(shownAfter(CyrillicKeyCodes::OfLatinKeys), shown);
        QCOMPARE(shownAfter(CyrillicKeyCodes::OwnCodes), shown);
    }

    void pastedTextKeepsTheLastPoint()
    {
        Numeric input;
        input.SetPrecOrder(1);
        input.SetCapacity(6);
        input.SetMaxValue(999999);
        input.show();
        QSignalSpy changed(&input, &Numeric::Changed);
        input.TextBox()->selectAll();
        // One insert of the whole text: only the last point is decimal and the earlier one is
        // dropped, giving 12,3, and Changed fires once, not once per character.
        input.TextBox()->insert(QStringLiteral("1.2.3"));
        QCOMPARE(Shown(input), QStringLiteral("12,3"));
        QCOMPARE(changed.count(), 1);
    }

    // Pasted as a person reads it: blanks and a separator that repeats group the digits; a single
    // separator, or the last of two kinds, is the decimal one.
    void pastedText_data()
    {
        QTest::addColumn<int>("precOrder");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("typedOn");
        QTest::addColumn<QString>("shown");
        QTest::newRow("blanks group whole digits")
            << 0 << QStringLiteral("1 234 567") << QString() << QStringLiteral("1234567");
        QTest::newRow("commas group whole digits")
            << 0 << QStringLiteral("1,234,567") << QString() << QStringLiteral("1234567");
        QTest::newRow("points group whole digits")
            << 0 << QStringLiteral("1.234.567") << QString() << QStringLiteral("1234567");
        // Two kinds of separator: the commas group and the last, a point, is decimal, so in whole
        // roubles .50 is dropped, leaving 1234.
        QTest::newRow("groups before the kopecks of whole roubles")
            << 0 << QStringLiteral("1,234.50") << QString() << QStringLiteral("1234");
        // A single point counts as decimal, never as grouping, so 1.500 is 1 in whole roubles and
        // 1,50 with two decimals.
        QTest::newRow("single point in whole roubles")
            << 0 << QStringLiteral("1.500") << QString() << QStringLiteral("1");
        QTest::newRow("single point before kopecks")
            << 2 << QStringLiteral("1.500") << QString() << QStringLiteral("1,50");
        QTest::newRow("blanks group before kopecks")
            << 2 << QStringLiteral("1 234,50") << QString() << QStringLiteral("1234,50");
        QTest::newRow("russian separators")
            << 2 << QStringLiteral("1 234ю50") << QString() << QStringLiteral("1234,50");
        QTest::newRow("russian separators in whole roubles")
            << 0 << QStringLiteral("12б5") << QString() << QStringLiteral("12");
        QTest::newRow("russian separators group whole digits")
            << 0 << QStringLiteral("1б234б567") << QString() << QStringLiteral("1234567");
        // The separator pasted last still waits for kopecks, so the 5 typed next shows 12,50.
        QTest::newRow("typed on after a russian separator")
            << 2 << QStringLiteral("12ю") << QStringLiteral("5") << QStringLiteral("12,50");
        // Sign is off by default, so the pasted minus is skipped and the 5 typed next joins the
        // whole digits: 125,00.
        QTest::newRow("typed on after a sign not taken")
            << 2 << QStringLiteral("-12") << QStringLiteral("5") << QStringLiteral("125,00");
    }

    void pastedText()
    {
        QFETCH(int, precOrder);
        QFETCH(QString, pasted);
        QFETCH(QString, typedOn);
        QFETCH(QString, shown);
        Numeric input;
        input.SetPrecOrder(precOrder);
        // Capacity 9 lets the seven-digit pastes through whole.
        input.SetCapacity(9);
        input.SetMaxValue(999999999);
        input.show();
        QGuiApplication::clipboard()->setText(pasted);
        Type(input, QStringLiteral("A"));
        // Type has selected the box, so Ctrl+V replaces the shown text with the clipboard before
        // typedOn is pressed.
        QTest::keyClick(input.TextBox(), Qt::Key_V, Qt::ControlModifier);
        PressKeys(input.TextBox(), typedOn);
        QCOMPARE(Shown(input), shown);
    }

    // What is typed below the lower limit shows the limit at once, so that a save read at any key
    // (F10 here, with the caret still in the box) takes what is shown; digits typed on continue it.
    void lowerLimit_data()
    {
        QTest::addColumn<int>("precOrder");
        QTest::addColumn<int>("minValue");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("value");
        QTest::newRow("below the least interval") << 0 << 3 << QStringLiteral("1") << QStringLiteral("3") << 3;
        // The 1 shows the limit 3 at once, yet the next 0 continues the typed 1, giving 10, not
        // 30.
        QTest::newRow("typed on from below") << 0 << 3 << QStringLiteral("10") << QStringLiteral("10") << 10;
        QTest::newRow("below ten") << 0 << 10 << QStringLiteral("5") << QStringLiteral("10") << 10;
        // What is typed after the erase still lies below 10, so the limit still shows.
        QTest::newRow("erased from below") << 0 << 10 << QStringLiteral("5B7") << QStringLiteral("10") << 10;
        // With two decimals the limit shows as 10,00.
        QTest::newRow("kopecks below ten") << 2 << 10 << QStringLiteral("5") << QStringLiteral("10,00") << 10;
        QTest::newRow("kopecks typed on from below")
            << 2 << 10 << QStringLiteral("50") << QStringLiteral("50,00") << 50;
    }

    void lowerLimit()
    {
        QFETCH(int, precOrder);
        QFETCH(int, minValue);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(int, value);
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        auto *input = new Numeric(&form);
        layout->addWidget(input);
        input->SetPrecOrder(precOrder);
        // A maximum of 60 keeps every row's value in range; capacity is left at its default.
        input->SetMaxValue(60);
        input->SetMinValue(minValue);
        QString shownAtSave;
        Currency valueAtSave;
        // F10 is a form shortcut, so it fires while the caret is still in the box and before any
        // focus-leave check; it reads what a save at that moment would read.
        QShortcut save(QKeySequence(Qt::Key_F10), &form);
        connect(&save, &QShortcut::activated, this, [&] {
            shownAtSave = Shown(*input);
            valueAtSave = input->Value();
        });
        form.show();
        // The shortcut needs the form to be active before it can fire.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        Type(*input, keys);
        QTest::keyClick(input->TextBox(), Qt::Key_F10);
        QCOMPARE(shownAtSave, shown);
        // The value read at F10 matches what is shown, the limit included.
        QCOMPARE(valueAtSave, Currency(value));
    }

    void eachChangeRaisesChangedOnce()
    {
        Numeric input;
        input.show();
        QSignalSpy changed(&input, &Numeric::Changed);
        Type(input, QStringLiteral("42"));
        // Each typed digit raises Changed once: two digits, two signals; selecting the shown text
        // raises none.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(input.Value(), Currency(42));
    }

    void clearingShowsZeroOrTheLowerLimit()
    {
        Numeric input;
        input.show();
        QVERIFY(QTest::qWaitForWindowActive(&input));
        // No limits are set here, so clearing the box shows 0.
        Type(input, QStringLiteral("25"));
        QTest::keyClick(input.TextBox(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(input.TextBox(), Qt::Key_Backspace);
        QCOMPARE(Shown(input), QStringLiteral("0"));

        // The maximum is set first so that the minimum 10 lies inside it; clearing then shows 10.
        input.SetMaxValue(100);
        input.SetMinValue(10);
        QTest::keyClick(input.TextBox(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(input.TextBox(), Qt::Key_Backspace);
        QCOMPARE(Shown(input), QStringLiteral("10"));
        // Digits below the lower limit show the limit at once, and the digits typed next go on from them.
        PressKeys(input.TextBox(), QStringLiteral("50"));
        QCOMPARE(input.Value(), Currency(50));
        // These keys leave a value below the limit, so Value reads 10, and validating the focused
        // widget passes with 10 shown.
        PressKeys(input.TextBox(), QStringLiteral("AB5"));
        QCOMPARE(input.Value(), Currency(10));
        QVERIFY(FocusValidator::ValidateFocusWidget());
        QCOMPARE(Shown(input), QStringLiteral("10"));
    }

    void valueLet_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Set from text, an empty string shows 0,00.
        QTest::newRow("empty") << QString() << QStringLiteral("0,00");
        // Only the leading number counts; the letters after it are ignored.
        QTest::newRow("number and letters") << QStringLiteral("7 abc") << QStringLiteral("7,00");
        QTest::newRow("point whatever the locale") << QStringLiteral("12.5") << QStringLiteral("12,50");
        // Blanks inside are removed before parsing: " 1 000.25" is 1000,25.
        QTest::newRow("blanks inside") << QStringLiteral(" 1 000.25") << QStringLiteral("1000,25");
        // Values beyond capacity 4 clamp to ±9999,00.
        QTest::newRow("beyond the currency range") << QStringLiteral("9e300") << QStringLiteral("9999,00");
        QTest::newRow("below") << QStringLiteral("-9e300") << QStringLiteral("-9999,00");
    }

    void valueLet()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        Numeric input;
        input.SetPrecOrder(2);
        input.SetCapacity(4);
        input.SetSign(true);
        input.SetMaxValue(999999999);
        input.SetMinValue(-999999999);
        QSignalSpy changed(&input, &Numeric::Changed);
        input.SetValue(text);
        QCOMPARE(Shown(input), shown);
        // Setting the value from code raises no Changed, for any of these texts.
        QCOMPARE(changed.count(), 0);
    }

    void numbersKeepTheirFraction()
    {
        Numeric input;
        input.SetPrecOrder(2);
        input.SetCapacity(6);
        input.SetMaxValue(999999);
        input.SetValue(12.5);
        // The fraction is kept: 12.5 is 125000 units, so one unit here is a ten-thousandth.
        QCOMPARE(input.Value(), Currency::FromUnits(125000));
        input.SetValue(std::numeric_limits<double>::infinity());
        // Infinity clamps to the maximum 999999.
        QCOMPARE(input.Value(), Currency(999999));
        input.SetValue(std::nan(""));
        // NaN gives a default-constructed Currency.
        QCOMPARE(input.Value(), Currency());
    }

    void limits()
    {
        Numeric input;
        input.SetCapacity(2);
        input.SetSign(true);
        input.SetMaxValue(999999999);
        // Capacity 2 cuts the maximum to 99 and, with sign on, the minimum to -99.
        QCOMPARE(input.MaxValue(), Currency(99));
        input.SetMinValue(-999999999);
        QCOMPARE(input.MinValue(), Currency(-99));

        input.SetSign(false);
        input.SetMaxValue(999999999);
        input.SetMinValue(-999999999);
        // Without sign, the same negative minimum reads back as 99, the current maximum.
        QCOMPARE(input.MinValue(), Currency(99));

        input.SetCapacity(6);
        input.SetMaxValue(50);
        input.SetMinValue(80);
        // A minimum above the maximum is lowered to it: 80 becomes 50.
        QCOMPARE(input.MinValue(), Currency(50));

        input.SetCapacity(30);
        // Capacity is capped at 14 digits.
        QCOMPARE(input.Capacity(), 14);
        input.SetMaxValue(Currency::Max());
        // Currency::Max is cut to fourteen nines: 99999 × 10^9 + 999999999 = 99,999,999,999,999.
        QCOMPARE(input.MaxValue(), Currency(99999) * Currency(1000000000) + Currency(999999999));
    }

    void limitChangeBringsTheValueInside()
    {
        Numeric input;
        input.SetCapacity(4);
        input.SetMaxValue(9999);
        input.SetValue(500);
        QSignalSpy changed(&input, &Numeric::Changed);
        // Lowering the maximum below 500 pulls the value down to 120 and raises Changed once.
        input.SetMaxValue(120);
        QCOMPARE(input.Value(), Currency(120));
        QCOMPARE(changed.count(), 1);
        // The minimum 130 is clamped to the maximum 120, so the value does not move.
        input.SetMinValue(130);
        QCOMPARE(input.Value(), Currency(120));
    }

    void maskGroupsThousands()
    {
        Numeric input;
        input.SetCapacity(9);
        input.SetMaxValue(999999999);
        input.SetMask(QStringLiteral("###,##0"));
        input.SetValue(1234567);
        // The mask groups thousands with no-break spaces, while Value stays the plain number.
        QCOMPARE(Shown(input), QStringLiteral("1") + Nbsp + QStringLiteral("234") + Nbsp + QStringLiteral("567"));
        QCOMPARE(input.Value(), Currency(1234567));
        input.show();
        Type(input, QStringLiteral("98765"));
        // Typed digits are regrouped as they come: 98765 shows 98 765.
        QCOMPARE(Shown(input), QStringLiteral("98") + Nbsp + QStringLiteral("765"));
    }

    void arrowKeysStep()
    {
        Numeric input;
        input.SetCapacity(2);
        input.SetMaxValue(10);
        input.SetValue(9);
        input.show();
        input.TextBox()->setFocus();
        QSignalSpy changed(&input, &Numeric::Changed);
        // Up adds one; at the maximum 10 it does nothing and raises no Changed, hence two signals
        // for the three keys.
        QTest::keyClick(input.TextBox(), Qt::Key_Up);
        QCOMPARE(input.Value(), Currency(10));
        QTest::keyClick(input.TextBox(), Qt::Key_Up);
        QCOMPARE(input.Value(), Currency(10));
        QTest::keyClick(input.TextBox(), Qt::Key_Down);
        QCOMPARE(input.Value(), Currency(9));
        QCOMPARE(changed.count(), 2);
    }

    void upDownRangeStaysWithin32Bits()
    {
        Numeric input;
        input.SetCapacity(14);
        input.SetMaxValue(Currency(99999) * Currency(1000000000));
        // Up at 2147483647 leaves the value there although the maximum is far higher: the stepping
        // stays within 32-bit integers.
        input.SetValue(2147483647.0);
        input.show();
        QTest::keyClick(input.TextBox(), Qt::Key_Up);
        QCOMPARE(input.Value(), Currency(2147483647));
    }

    void upDownButtonsOnlyForWholeNumbers()
    {
        Numeric input;
        input.show();
        // Found by object name; hidden until SetSlider is on, and hidden again while precOrder is
        // above 0.
        auto *upDown = input.findChild<QWidget *>(QStringLiteral("UpDown"));
        QVERIFY(!upDown->isVisible());
        input.SetSlider(true);
        QVERIFY(upDown->isVisible());
        input.SetPrecOrder(1);
        QVERIFY(!upDown->isVisible());
        input.SetPrecOrder(0);
        input.SetValue(3);
        // With whole numbers again, a click on UpButton adds one: 3 becomes 4.
        QTest::mouseClick(input.findChild<QWidget *>(QStringLiteral("UpButton")), Qt::LeftButton);
        QCOMPARE(input.Value(), Currency(4));
    }

    void keyDownCanSwallowAKey()
    {
        Numeric input;
        input.show();
        qint16 seen = -1;
        // KeyCode is passed by reference; setting it to 0 swallows the key, so the 7 never reaches
        // the box. Enter, code 13, is swallowed too but is still seen.
        connect(&input, &Numeric::KeyDown, this, [&seen](qint16 &KeyCode, qint16 &) {
            seen = KeyCode;
            if (KeyCode == 13 || KeyCode == '7') {
                KeyCode = 0;
            }
        });
        Type(input, QStringLiteral("17"));
        QCOMPARE(Shown(input), QStringLiteral("1"));
        QTest::keyClick(input.TextBox(), Qt::Key_Return);
        QCOMPARE(seen, qint16(13));
        QSignalSpy doubleClicked(&input, &Numeric::DblClick);
        QTest::mouseDClick(input.TextBox(), Qt::LeftButton);
        // A double-click on the box raises DblClick once.
        QCOMPARE(doubleClicked.count(), 1);
    }

    void focusLeavingRaisesCancellableValidate()
    {
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        auto *input = new Numeric(&form);
        auto *other = new QLineEdit(&form);
        layout->addWidget(input);
        layout->addWidget(other);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));

        bool cancel = true;
        int raised = 0;
        // Validate fires as the focus leaves; setting Cancel to true sends the focus back to the
        // input.
        connect(input, &Numeric::Validate, this, [&](bool &Cancel) {
            ++raised;
            Cancel = cancel;
        });
        input->setFocus();
        // Moving the focus away raises Validate exactly once.
        other->setFocus(Qt::TabFocusReason);
        QCOMPARE(raised, 1);
        // The focus comes back after the move, so the check polls with QTRY_VERIFY.
        QTRY_VERIFY(input->TextBox()->hasFocus());

        // While the handler cancels, validating the focused input fails; once it accepts,
        // validation passes and the focus may leave.
        QVERIFY(!FocusValidator::ValidateFocusWidget());
        cancel = false;
        QVERIFY(FocusValidator::ValidateFocusWidget());
        other->setFocus(Qt::TabFocusReason);
        // qWait(0) lets pending events run before the focus is checked.
        QTest::qWait(0);
        QVERIFY(other->hasFocus());
        QVERIFY(FocusValidator::ValidateFocusWidget());

        // An input that goes away with the focus has nothing typed to validate.
        input->setFocus();
        raised = 0;
        // Deleting the focused input raises no Validate.
        delete input;
        QCOMPARE(raised, 0);
    }

    void disabledInput()
    {
        Numeric input;
        input.SetEnabled(false);
        QVERIFY(!input.Enabled());
        // Disabling the control disables its text box as well.
        QVERIFY(!input.TextBox()->isEnabled());
    }

    void render()
    {
        Numeric input;
        input.SetCapacity(6);
        input.SetMaxValue(999999);
        input.SetSlider(true);
        input.SetMask(QStringLiteral("###,##0"));
        input.SetValue(125000);
        // A fixed width of 140 keeps the rendered size the same on every run; RenderControl checks
        // the picture, mask and slider included, under the name numeric.
        input.resize(140, input.sizeHint().height());
        input.show();
        QVERIFY(RenderControl(&input, QStringLiteral("numeric")));
    }
};

// QTEST_MAIN creates a full application, which the widgets and the clipboard need.
QTEST_MAIN(TestNumeric)
#include "tst_numeric.moc"
