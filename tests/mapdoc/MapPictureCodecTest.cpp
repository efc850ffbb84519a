/*
 * Checks that picture type names pick type numbers, with case ignored, an empty name giving 1 and
 * an unknown one 0. It also checks that an image encoded to bytes decodes back with its size and
 * pixels, even after a map's XML export and reload. Decoding follows the bytes, not the stated
 * type name, and fails on cut or empty bytes.
 */
#include "MapFixtures.h"

#include "mapdoc/MapPictureCodec.h"
#include "platform/base/FileSystem.h"

#include <gtest/gtest.h>

TEST(MapPictureCodec, TypeNamesSelectTypeNumbers)
{
    struct Case {
        const char* name;
        DWORD type;
    } cases[] = {{"", 1}, {"bmp", 1}, {"GIF", 2}, {"jpg", 3}, {"JPEG", 3}, {"Png", 4}, {"ICO", 5}, {"wmf", 10}, {"TIFF", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(MapPictureTypeNumber(c.name), c.type) << c.name;
}

TEST(MapPictureCodec, PicturesTravelAsBytesAndComeBackAsImages)
{
    CxImage image;
    ASSERT_NE(image.Create(3, 2, 24), nullptr);
    image.SetPixelColor(1, 1, RGBQUAD{10, 20, 30, 0});
    MapPicture picture = EncodeMapPicture(image, "png");
    // The lowercase name given to the encoder comes back uppercased.
    EXPECT_EQ(picture.Type, "PNG");
    ASSERT_FALSE(picture.IsEmpty());
    // A PNG file starts with one signature byte before the letters PNG, so these bytes show PNG
    // data was written.
    EXPECT_EQ(picture.Bytes.substr(1, 3), "PNG");

    CxImage back;
    ASSERT_TRUE(DecodeMapPicture(picture, back)) << back.GetLastError();
    EXPECT_EQ(back.GetWidth(), 3u);
    EXPECT_EQ(back.GetHeight(), 2u);
    EXPECT_EQ(back.GetPixelColor(1, 1).rgbGreen, 20);

    // Through a map's full text and back, the picture still decodes.
    CMapDocument doc;
    doc.AddImageNodeFromData(0, 0, picture.Bytes, "PNG");
    CMapDocument reopened;
    ASSERT_TRUE(reopened.LoadMapXmlText(doc.ExportMapXml()));
    auto* node = static_cast<CImageNode*>(reopened.ImageNodes.begin()->Node);
    CxImage drawn;
    EXPECT_TRUE(DecodeMapPicture(node->Image, drawn));
}

TEST(MapPictureCodec, WrongNamesAndDamagedBytes)
{
    auto bytes = files::ReadAll(BRELLIX_FIXTURES_DIR "/png/basn3p08.png");
    ASSERT_TRUE(bytes);
    CxImage image;
    // PNG bytes labelled BMP still decode.
    EXPECT_TRUE(DecodeMapPicture(MapPicture{"BMP", *bytes}, image)) << image.GetLastError();
    EXPECT_EQ(image.GetWidth(), 32u);
    CxImage none;
    // Only the first 40 bytes are kept, too few to hold the image.
    EXPECT_FALSE(DecodeMapPicture(MapPicture{"PNG", bytes->substr(0, 40)}, none));
    EXPECT_FALSE(DecodeMapPicture(MapPicture{"PNG", ""}, none));
}
