#pragma once

#include <QTest>

#include <algorithm>
#include <array>
#include <tuple>

// How a letter of the Russian layout arrives: with the code of the Latin key it stands on, or with a
// code of its own (its capital's, as Qt names the keys of other alphabets).
enum class CyrillicKeyCodes
{
    OfLatinKeys,
    OwnCodes,
};

// Presses Keys on Receiver as a keyboard sends them: A select-all (Ctrl+A), E End, H Home, B BackSpace,
// X Delete, U D L R the arrows up, down, left and right, ">" Shift+Right (one more character selected),
// N NumLock, C CapsLock, S Shift alone, ":" and "+" with Shift; a Russian letter as the Russian layout
// types it, its capital with Shift; any other character is typed as itself.
inline void PressKeys(QWidget *Receiver, const QString &Keys, CyrillicKeyCodes Codes = CyrillicKeyCodes::OfLatinKeys)
{
    static constexpr std::array<std::tuple<char, Qt::Key, Qt::KeyboardModifier>, 15> named{{
        {'A', Qt::Key_A, Qt::ControlModifier},
        {'E', Qt::Key_End, Qt::NoModifier},
        {'H', Qt::Key_Home, Qt::NoModifier},
        {'B', Qt::Key_Backspace, Qt::NoModifier},
        {'X', Qt::Key_Delete, Qt::NoModifier},
        {'U', Qt::Key_Up, Qt::NoModifier},
        {'D', Qt::Key_Down, Qt::NoModifier},
        {'L', Qt::Key_Left, Qt::NoModifier},
        {'R', Qt::Key_Right, Qt::NoModifier},
        {'>', Qt::Key_Right, Qt::ShiftModifier},
        {'N', Qt::Key_NumLock, Qt::NoModifier},
        {'C', Qt::Key_CapsLock, Qt::NoModifier},
        {'S', Qt::Key_Shift, Qt::NoModifier},
        {':', Qt::Key_Colon, Qt::ShiftModifier},
        {'+', Qt::Key_Plus, Qt::ShiftModifier},
    }};
    // The Russian layout's letters and the Latin keys they stand on.
    static const QString russian = QStringLiteral("йцукенгшщзхъфывапролджэячсмитьбю");
    static const QString latin = QStringLiteral("QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,.");
    for (const QChar key : Keys) {
        const auto found = std::find_if(named.begin(), named.end(), [key](const auto &Named) {
            return key == QLatin1Char(std::get<0>(Named));
        });
        const qsizetype letter = russian.indexOf(key.toLower());
        if (found != named.end()) {
            QTest::keyClick(Receiver, std::get<1>(*found), std::get<2>(*found));
        } else if (letter >= 0) {
            const QChar code = Codes == CyrillicKeyCodes::OfLatinKeys ? latin.at(letter) : key.toUpper();
            QTest::sendKeyEvent(QTest::Click,
                                Receiver,
                                static_cast<Qt::Key>(code.unicode()),
                                QString(key),
                                key.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        } else {
            QTest::keyClicks(Receiver, QString(key));
        }
    }
}
