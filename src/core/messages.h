// Every fixed text the tool shows, in UTF-8; the console encodes them.
// Format strings of the original are split where a file name is inserted:
// "%-12.12sをオープンします。\n" is a 12-column name field followed by
// kOpening.
#pragma once

#include <span>
#include <string_view>

namespace korvex::msg {

#define KORVEX_MESSAGES(X)                                                                  \
  X(kBannerName, "Korvex 'KORVEX.EXE' ver.")                                                \
  X(kBannerVersion, "1.0b\n")                                                               \
  X(kBannerCredit, "Copyright (C) 1995 The Korvex Authors")                                 \
  X(kBannerDate, ",97/02/18\n")                                                             \
  X(kUsage1, "\n\033[36musage\033[37m : KORVEX {command} {Filename}\n")                      \
  X(kUsage2, "command L\tLink\t\t\t(.LFI/.LZI)\n")                                          \
  X(kUsage3,                                                                                \
    "\tI\tInformaition\t\t(.PZI)\n\tU\tUnlink .PZI -> .PC8\t(.PZI)\n\tUF\tUnlink .PZI -> "  \
    ".FPV\t(.PZI)\n\tC\tConvert .P86 -> .PZI\t(.P86)\n\tCZ\tConvert .PZI -> .P86\t(.PZI)\n") \
  X(kNoWorkMemory, "ワークメモリが確保できません。\n")                                      \
  X(kDone, "終了しました。\n")                                                              \
  X(kErrorPrefix, "\n\033[31mError:\033[37m")                                               \
  X(kWarningPrefix, "\033[33mWarning:\033[37m")                                             \
  X(kErrOpen, "ファイルオープンができません。")                                             \
  X(kErrRead, "ファイルが読み込めません。")                                                 \
  X(kErrWrite, "ファイルが書き込めません。")                                                \
  X(kErrSameFile, "入力ファイルと同じファイルには出力できません。")                         \
  X(kErrListSyntax, ".LZIの書式が間違っています。")                                         \
  X(kErrBadPzi, ".PZIファイルが正しくありません。")                                         \
  X(kErrBadP86, ".P86ファイルが正しくありません。")                                         \
  X(kErrP86Overflow, ".P86のサイズをオーバーしてしまいます。")                              \
  X(kErrAudio, "オーディオファイルが正しく読み込めません。")                               \
  X(kErrAudioRate, "再生レートが 65535Hz をこえています。")                                 \
  X(kAudioRateHint, "リストで再生レートを指定すると、そのレートに変換してリンクします。") \
  X(kErrAudioResample, "オーディオファイルの再生レートを変換できません。") \
  X(kErrNotABank, ".PZIでないファイルは上書きできません。")                                 \
  X(kErrNotText, "テキストファイルではありません。")                                        \
  X(kErrNoBankName, "バンクのファイル名がありません。")                                     \
  X(kOpening, "をオープンします。\n")                                                       \
  X(kCreating, "を作成します。\n")                                                          \
  X(kLinking, "をリンクします。\n")                                                         \
  X(kPziNotPzi, ".PZIフォーマットではありません。")                                         \
  X(kPziBadVersion, "このバージョンの.PZIは対応してません。")                               \
  X(kP86NotP86, ".P86フォーマットではありません。")                                         \
  X(kP86BadVersion, "このバージョンの.P86は対応してません。")                               \
  X(kP86StartInHeader, "音色データの位置がヘッダーの中を指しています。")                    \
  X(kP86HighTonesDropped, "音色番号１２８～２５５は変換されません。")                       \
  X(kLziToneRange, "音色番号は０～１２７までです。")                                        \
  X(kLziToneTwice, "音色番号が重複してます。")                                              \
  X(kLziNoEquals, "'='がありません。")                                                      \
  X(kLziPcmForm, "PCM形式は /PN , /PP です。")                                              \
  X(kLziBadValue, "値が正しくありません。")                                                 \
  X(kLziBadRate, "再生レート指定が不正です。")                                              \
  X(kLziBadOption, "オプションが異常です。")                                                \
  X(kLziNoFileName, "ファイル名がありません。")                                             \
  X(kLziNoLoopEnd, "ループ終了位置がありません。")                                          \
  X(kFpvRateUnsupported, ".FPV非対応の再生レート指定です。16.54kHzとして処理します。")      \
  X(kFpvRateCodeUnknown, ".FPVの再生レート番号が不正です。16.54kHzとして処理します。")      \
  X(kFpvOver32k, "PCMの大きさが 32KB をこします。正常な .FPV ではなくなります。")           \
  X(kWavLoopOutside, "ループ位置が音色データの外にあります。ループなしで出力します。")    \
  X(kFieldRate, "再生レート")                                                               \
  X(kFieldLoopStart, "ループ開始位置")                                                      \
  X(kFieldLoopEnd, "ループ終了位置")                                                        \
  X(kWarnTextAfterNumber, "の値に数値でない文字が続いています。数値の部分だけを使います。")  \
  X(kWarnRateWraps, "再生レートが 0Hz から 65535Hz の範囲外です。下位16ビットの ")          \
  X(kWarnRateWrapsTail, "Hz として扱います。")                                              \
  X(kWarnRateZero, "再生レートが 0Hz です。この音色はないものとして扱われます。")           \
  X(kWarnLoopOrder, "ループ開始位置がループ終了位置と同じか後ろにあります。")               \
  X(kWarnLoopPastData, "ループ終了位置が音色データの外にあります。")                        \
  X(kWarnLoopStartOnly, "ループ終了位置がありません。ループ開始位置だけを設定します。")      \
  X(kWarnLoopEndOnly, "ループ開始位置がありません。ループ終了位置だけを設定します。")        \
  X(kWarnNumberOverflow, "の値が 32 ビットの範囲をこえています。")                          \
  X(kWarnSampleTop, ".FPVヘッダーの先頭位置が 0 ではありません。音色の先頭位置がずれます。") \
  X(kWarnTonePastData, "音色データがバンクのデータの外にはみ出しています。")                \
  X(kWarnAudioLoopDropped, "オーディオファイルのループが音色データの外にあります。ループなしでリンクします。") \
  X(kWarnLoopPitch, "ループの長さを整数に丸めたため、ループの音の高さが ")                   \
  X(kWarnLoopPitchRate, " セントずれます。リストの再生レートを ")                          \
  X(kWarnLoopPitchTail, "Hz にすると正確になります。")                                       \
  X(kWarnAutoloop, "ループがないので、見つけたループ ")                                      \
  X(kWarnAutoloopTo, " - ")                                                                 \
  X(kWarnAutoloopTail, " を設定します。")                                                   \
  X(kWarnAudioAsRaw, "オーディオファイルの名前ですが、オーディオファイルとして読めません。RAWデータとしてリンクします。") \
  X(kWarnTonesDropped, "音色は128個までです。リンクされない音色の数: ")                    \
  X(kPziHeaderBuilding, "ＰＺＩヘッダー作成中")                                             \
  X(kP86HeaderBuilding, "Ｐ８６ヘッダー作成中\n")                                           \
  X(kConvertToP86, ".PZI → .P86")                                                           \
  X(kConvertToPzi, ".P86 → .PZI")                                                           \
  X(kConverting, " コンバートをします。\n")                                                 \
  X(kConvertRunning, "コンバート実行します。\n")                                            \
  X(kInfoColumns, "\nTone:Top Adr  Size     Loop St. Loop Ed. Rate\n")

#define KORVEX_DECLARE_MESSAGE(name, text) inline constexpr std::string_view name = text;
KORVEX_MESSAGES(KORVEX_DECLARE_MESSAGE)
#undef KORVEX_DECLARE_MESSAGE

// The whole catalogue, so that it can be checked at once.
std::span<const std::string_view> all_texts();

}  // namespace korvex::msg
