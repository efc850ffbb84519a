/*
 * Maps a byte fault to the reading it leaves, and turns a reading into the user's message in code
 * page 936.
 */
#include "pages/StoredTextReading.h"

#include "platform/base/CodePage.h"

StoredTextReading StoredTextReading::UpTo(const TextByteFault& fault)
{
    switch (fault.kind) {
    case TextByteFault::Kind::None: return {Cause::Whole, fault.at};
    case TextByteFault::Kind::ZeroByte: return {Cause::ZeroByte, fault.at};
    // Control bytes and broken characters both count as unreadable bytes from the fault's offset
    // on.
    case TextByteFault::Kind::ControlByte:
    case TextByteFault::Kind::BrokenCharacter: break;
    }
    return {Cause::UnreadableBytes, fault.at};
}

CString StoredTextReading::CauseText() const
{
    // Offsets are told counting from 1, as the user counts bytes.
    const long long place = static_cast<long long>(at) + 1;
    CString text;
    switch (cause) {
    case Cause::Whole: break;
    case Cause::ZeroByte: text.Format(Gbk("资料库中保存的文本第 %lld 个字节是零字节").GetString(), place); break;
    case Cause::UnreadableBytes:
        text.Format(Gbk("资料库中保存的文本从第 %lld 个字节起有无法读取的字节").GetString(), place);
        break;
    case Cause::CutShort:
        // Here `at` is a length, not an offset, so it is shown as it stands: a text cut at 12
        // bytes reads as 12.
        text.Format(Gbk("资料库中保存的文本只有 %lld 个字节, 结尾缺失").GetString(), static_cast<long long>(at));
        break;
    case Cause::Malformed: text = Gbk("资料库中保存的文本格式有误"); break;
    }
    return text;
}
