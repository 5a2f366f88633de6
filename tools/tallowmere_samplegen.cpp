// Writes demo and benchmark databases of our own making.
//
//   tallowmere-samplegen OUT                         the bundled sample database
//   tallowmere-samplegen OUT --newer                 a newer-client database (art in binary records)
//   tallowmere-samplegen OUT --records N [--payload-bytes B] [--seed S]
//                                                    a large database for benchmarks
//
// Every picture is drawn here, every text is made up here.
#include "core/database.h"
#include "core/vocabulary.h"
#include "core/writer.h"
#include "tests/support/gif.h"

#include <QBuffer>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace tallow;

namespace {

using Rng = std::mt19937;

// Both ends are included and `lo` must not exceed `hi`. Each call advances the shared generator,
// so one draw added or taken out shifts the random content that follows it, even with the same
// seed.
int pick(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// ---- pictures ----------------------------------------------------------------------------

QImage drawScene(int width, int height, int variant) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor sky = QColor::fromHsv((variant * 47) % 360, 90, 230);
    const QColor ground = QColor::fromHsv((variant * 47 + 120) % 360, 160, 150);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, sky.lighter(130));
    g.setColorAt(1, sky);
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(255, 220, 90));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(width * 0.75, height * 0.28), height * 0.12, height * 0.12);
    QPainterPath hills;
    hills.moveTo(0, height);
    hills.lineTo(0, height * 0.7);
    hills.cubicTo(width * 0.3, height * 0.45, width * 0.5, height * 0.85, width, height * 0.6);
    hills.lineTo(width, height);
    p.setBrush(ground);
    p.drawPath(hills);
    p.setPen(QPen(Qt::white, 2));
    p.drawText(image.rect().adjusted(6, 4, -6, -4), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("Tallowmere %1").arg(variant));
    return image;
}

Bytes encodeImage(const QImage& image, const char* format, int quality = -1) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return Bytes(data.begin(), data.end());
}

Bytes makeGifPicture(int width, int height, int variant) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Cells of six by six pixels form diagonal stripes: with variant 2, the pixel at x 10,
            // y 13 gets (16 / 6 + 13 / 6) % 6 = 4.
            const int band = ((x + variant * 3) / 6 + y / 6) % 6;
            static const std::uint32_t colours[6] = {0x2d5fb8, 0xf0c040, 0x2e7d32, 0xb86a2d, 0x6d4fb8, 0xffffff};
            pixels[static_cast<std::size_t>(y * width + x)] = colours[band];
        }
    return fixture::makeGif(width, height, pixels);
}

// A BITMAPINFOHEADER, a 256-entry palette and 8-bit pixels: a bitmap without its file header.
Bytes makeBareBitmap(int width, int height) {
    Bytes out;
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    // Rows are padded to a multiple of four bytes: a width of 49 takes 52 bytes, a width of 48
    // stays 48.
    const int stride = (width + 3) & ~3;
    put32(40);
    put32(static_cast<std::uint32_t>(width));
    put32(static_cast<std::uint32_t>(height));
    put16(1);
    put16(8);
    put32(0);
    put32(static_cast<std::uint32_t>(stride * height));
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (int i = 0; i < 256; ++i) {  // blue, green, red, reserved
        out.push_back(static_cast<std::uint8_t>(255 - i));
        out.push_back(static_cast<std::uint8_t>(i / 2 + 64));
        out.push_back(static_cast<std::uint8_t>(i));
        out.push_back(0);
    }
    // Runs to `stride` rather than `width` so the padding bytes are written too; without them the
    // picture would come out slanted.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < stride; ++x) out.push_back(static_cast<std::uint8_t>((x * 255 / width + y * 3) & 0xFF));
    return out;
}

// A picture behind a 40-byte header of its own that starts 01 00 and names the length at 22.
Bytes behindHeader(const Bytes& picture) {
    // The length goes in low byte first: 1500 bytes is 0x05DC, so byte 22 holds 0xDC and byte 23
    // holds 0x05. A picture over 65535 bytes does not fit in the two bytes, and they stay zero.
    Bytes out(40, 0);
    out[0] = 0x01;
    out[1] = 0x00;
    out[4] = 0x10;
    if (picture.size() <= 0xFFFF) {
        out[22] = static_cast<std::uint8_t>(picture.size());
        out[23] = static_cast<std::uint8_t>(picture.size() >> 8);
    }
    out.insert(out.end(), picture.begin(), picture.end());
    return out;
}

// A Johnson-Grace style picture: "JG" and bytes that only the external converter reads.
Bytes makeJgArt(Rng& rng, int size) {
    Bytes out = {'J', 'G', 0x04, 0x0e};
    while (static_cast<int>(out.size()) < size) out.push_back(static_cast<std::uint8_t>(pick(rng, 0, 255)));
    return out;
}

// ---- atom streams -------------------------------------------------------------------------

class AtomWriter {
public:
    // Form 0: protocol (low 5 bits), atom, length and data; long lengths take two bytes.
    void full(int protocol, int atom, const Bytes& data) {
        // The top three bits of an atom's first byte name its form. The mask keeps them zero here,
        // and the atom number has a byte to itself, so it can go up to 255.
        out_.push_back(static_cast<std::uint8_t>(protocol & 0x1F));
        out_.push_back(static_cast<std::uint8_t>(atom));
        if (data.size() < 0x80) {
            out_.push_back(static_cast<std::uint8_t>(data.size()));
        } else {
            // The high bit marks a two-byte length, high part first: 200 bytes become 0x80 0xC8.
            // Fifteen bits hold the length, so `data` must not exceed 32767 bytes.
            out_.push_back(static_cast<std::uint8_t>(0x80 | ((data.size() >> 8) & 0x7F)));
            out_.push_back(static_cast<std::uint8_t>(data.size() & 0xFF));
        }
        out_.insert(out_.end(), data.begin(), data.end());
    }
    void text(int protocol, int atom, const std::string& s) { full(protocol, atom, Bytes(s.begin(), s.end())); }
    // Form 1: up to 7 data bytes.
    void shortData(int protocol, int atom, const Bytes& data) {
        // The atom has just five bits here, and the length shares the second byte with the
        // protocol: protocol 3, atom 2 and three data bytes start 0x22 0x63. An eighth data byte
        // would not fit the three length bits.
        out_.push_back(static_cast<std::uint8_t>(0x20 | (atom & 0x1F)));
        out_.push_back(static_cast<std::uint8_t>((data.size() << 5) | (protocol & 0x1F)));
        out_.insert(out_.end(), data.begin(), data.end());
    }
    // Form 2: a value 0..7.
    void tiny(int protocol, int atom, int value) {
        out_.push_back(static_cast<std::uint8_t>(0x40 | (atom & 0x1F)));
        out_.push_back(static_cast<std::uint8_t>((value << 5) | (protocol & 0x1F)));
    }
    // Form 3: the atom number alone, with no protocol, length or data.
    void bare(int atom) { out_.push_back(static_cast<std::uint8_t>(0x60 | (atom & 0x1F))); }
    // Form 4: no protocol, and a whole byte for the length, so up to 255 data bytes.
    void byteLength(int atom, const Bytes& data) {
        out_.push_back(static_cast<std::uint8_t>(0x80 | (atom & 0x1F)));
        out_.push_back(static_cast<std::uint8_t>(data.size()));
        out_.insert(out_.end(), data.begin(), data.end());
    }
    // Forms 5 and 6 are one byte long and carry just the atom number.
    void zero(int atom) { out_.push_back(static_cast<std::uint8_t>(0xA0 | (atom & 0x1F))); }
    void one(int atom) { out_.push_back(static_cast<std::uint8_t>(0xC0 | (atom & 0x1F))); }
    // Form 7: protocol and atom offsets (0..3 times 32), sticky or for the next atom only.
    void prefix(int po, int ao, bool sticky) {
        // Both offsets must stay within 0..3 or their bits run into the neighbouring fields.
        // Offset 1 for the next atom gives 0xE2, a sticky offset 2 gives 0xE5.
        out_.push_back(static_cast<std::uint8_t>(0xE0 | (po << 3) | (ao << 1) | (sticky ? 1 : 0)));
    }
    // Moves the bytes out, so this has to be the last call on a writer.
    Bytes take() { return std::move(out_); }

private:
    Bytes out_;
};

// phrase() picks from these with a fixed range of 0..19, so a change in the number of words needs
// a change there.
const char* const kWords[] = {"welcome", "channel", "member", "keyword", "lobby", "mail", "forum",
                              "weather", "news", "sports", "travel", "music", "games", "people",
                              "connect", "download", "library", "gallery", "window", "button"};

// Costs one draw per word and returns an empty string for zero words. toupper() is undefined for
// most negative values, hence the cast to unsigned char.
std::string phrase(Rng& rng, int words) {
    std::string s;
    for (int i = 0; i < words; ++i) {
        if (i) s += ' ';
        s += kWords[pick(rng, 0, 19)];
    }
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

// Protocol numbers of the built-in list: UNI 0, MAN 1, ACT 2, DE 3, CM 10, VAR 12, IF 15.
Bytes makeAtomStream(Rng& rng, int variant) {
    // The opening part and the end are common to the streams, while divisors of `variant` switch
    // on the rarer forms. Variant 0 gets them all, since 0 is divisible by 3, 4, 5 and 17.
    AtomWriter w;
    w.full(0, 1, {});                                   // UNI: start
    w.text(15, 4, phrase(rng, 2));                      // IF: a title
    w.tiny(10, 3, pick(rng, 0, 7));                     // CM
    w.bare(5);
    w.byteLength(9, Bytes{0x1a, 0xbc, static_cast<std::uint8_t>(variant)});
    w.zero(6);
    w.one(7);
    w.shortData(3, 2, Bytes{0x00, 0x10, static_cast<std::uint8_t>(variant & 0xFF)});
    w.text(1, 16, phrase(rng, pick(rng, 3, 9)));        // MAN: a line of text
    if (variant % 3 == 0) {
        w.prefix(0, 1, false);                          // the next atom number + 32
        w.bare(2);
    }
    if (variant % 4 == 0) {
        w.prefix(0, 2, true);                           // sticky: atom numbers + 64 until the next prefix
        // Under the sticky prefix these two stand for atoms 65 and 67. The prefix with zero
        // offsets after them ends it, or the atoms further down would be shifted as well.
        w.tiny(12, 1, 5);                               // VAR
        w.bare(3);
        w.prefix(0, 0, false);
    }
    if (variant % 5 == 0) w.full(2, 200, Bytes(200, static_cast<std::uint8_t>(variant)));  // long length
    w.full(6, 6, Bytes{1, 2, 3});                       // a protocol without a name
    w.full(0, 2, {});                                   // UNI: end
    Bytes out = w.take();
    if (variant % 17 == 0) out.push_back(0x04);         // cut inside the last atom's header
    return out;
}

// ---- text and lists -----------------------------------------------------------------------

Bytes makeText(Rng& rng) {
    std::string s;
    const int lines = pick(rng, 1, 6);
    for (int i = 0; i < lines; ++i) s += phrase(rng, pick(rng, 4, 12)) + ".\r\n";
    return Bytes(s.begin(), s.end());
}

// An entry is a four-byte gid, low byte first, and a name closed by a zero byte: gid 0x12345
// starts 45 23 01 00. No count is stored, so the list ends where the payload does. The gids are
// random and need not belong to a record in the database.
Bytes makeList(Rng& rng) {
    Bytes out;
    const int n = pick(rng, 2, 12);
    for (int i = 0; i < n; ++i) {
        const std::uint32_t gid = static_cast<std::uint32_t>(pick(rng, 0x1000, 0x1fffff));
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(gid >> (8 * b)));
        const std::string name = phrase(rng, 2);
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
    }
    return out;
}

Bytes makeOpaque(Rng& rng, int size) {
    Bytes out(static_cast<std::size_t>(size));
    for (auto& b : out) b = static_cast<std::uint8_t>(pick(rng, 0, 255));
    return out;
}

// ---- building ----------------------------------------------------------------------------

class Builder {
public:
    // The seed starts the generator and also goes into the third header word, so databases made
    // with different seeds differ in their header too.
    explicit Builder(std::uint32_t seed) : rng(seed) {
        db.valid = true;
        db.header = {0x00000019, 0x00010000, seed, 0x00000000};
    }
    // Stores `plain` coded when `flags` has the enc bit.
    void add(std::uint32_t gid, std::uint16_t flags, Bytes plain) {
        // XOR with the mask codes the bytes before the record is made, so the payload is stored in
        // coded form. Applying the same mask again restores it.
        if (flags & kFlagEnc)
            for (auto& b : plain) b ^= kEncMask;
        Record r = makeRecord(gid, static_cast<std::uint8_t>(flags & 0xFF), Payload(std::move(plain)));
        // makeRecord() gets the low byte, the type; the full flags have to be set afterwards or
        // the high bits would be lost.
        r.flags = flags;
        r.aux1 = static_cast<std::uint32_t>(pick(rng, 0, 0xFFFF));
        addRecord(db, r);
    }
    Rng rng;
    Database db;
};

void buildSample(Builder& b) {
    std::uint32_t gid = 0x00012000;
    // Steps of 1 to 40 keep the gids rising and distinct; the first one falls in 0x12001..0x12028.
    auto next = [&] { return gid += static_cast<std::uint32_t>(pick(b.rng, 1, 40)); };
    for (int i = 0; i < 180; ++i) {
        const std::uint16_t enc = (i % 11 == 0) ? kFlagEnc : 0;
        const std::uint16_t del = (i % 53 == 7) ? kFlagDel : 0;
        b.add(next(), 'a' | enc | del, makeAtomStream(b.rng, i));
        b.add(next(), 't' | (i % 13 == 0 ? kFlagEnc : 0) | (i % 61 == 5 ? kFlagDel : 0), makeText(b.rng));
        b.add(next(), 'l' | (i % 29 == 0 ? kFlagPerm : 0), makeList(b.rng));
        const int w = pick(b.rng, 48, 160), h = pick(b.rng, 40, 120);
        Bytes picture;
        switch (i % 8) {
        case 0: picture = encodeImage(drawScene(w, h, i), "PNG"); break;
        case 1: picture = makeGifPicture(w, h, i); break;
        case 2: picture = encodeImage(drawScene(w, h, i), "JPEG", 80); break;
        case 3: picture = encodeImage(drawScene(w, h, i), "BMP"); break;
        case 4: picture = behindHeader(encodeImage(drawScene(w, h, i), "PNG")); break;
        case 5: picture = makeBareBitmap(w, h); break;
        case 6: picture = makeJgArt(b.rng, pick(b.rng, 200, 900)); break;
        default: picture = behindHeader(makeGifPicture(w, h, i)); break;
        }
        b.add(next(), 'p' | (i % 9 == 4 ? kFlagEnc : 0) | (i % 71 == 3 ? kFlagDel : 0), std::move(picture));
        // A quarter of the binary records hold a small GIF. kFlagComp just sets a bit here, as
        // add() changes the bytes for kFlagEnc alone.
        Bytes binary = (i % 4 == 0) ? makeGifPicture(32, 32, i) : makeOpaque(b.rng, pick(b.rng, 16, 400));
        b.add(next(), 'b' | (i % 7 == 0 ? kFlagEnc : 0) | (i % 45 == 0 ? kFlagComp : 0), std::move(binary));
    }
    // A handful of records of unusual types, flag bits 14/15 and offsets that disagree.
    b.add(next(), 'x', Bytes{'?', '?'});
    b.add(next(), 0x00, Bytes{});
    b.add(next(), 0xE9 | kFlagRes14, makeOpaque(b.rng, 12));
    b.add(next(), 'b' | kFlagRes15 | kFlagRes14, makeOpaque(b.rng, 30));
    // Duplicate gids: the first record with a gid wins lookups.
    const std::uint32_t dup = b.db.records[10].gid;
    // Both duplicates reuse the gid of an atom record, from rounds 2 and 4 at five records a
    // round, but have another type, so a lookup that returned the later one would show.
    b.add(dup, 't', Bytes{'d', 'u', 'p'});
    b.add(b.db.records[20].gid, 'b', makeOpaque(b.rng, 64));
}

// A newer client's database: no picture records, art inside binary records, shared gids.
void buildNewer(Builder& b) {
    std::uint32_t gid = 0x00012000;
    auto next = [&] { return gid += static_cast<std::uint32_t>(pick(b.rng, 1, 40)); };
    for (int i = 0; i < 160; ++i) {
        b.add(next(), 'a', makeAtomStream(b.rng, i + 1000));
        b.add(next(), 't', makeText(b.rng));
        Bytes binary;
        switch (i % 4) {
        case 0: binary = encodeImage(drawScene(96, 64, i + 500), "PNG"); break;
        case 1: binary = makeGifPicture(40, 40, i); break;
        default: binary = makeOpaque(b.rng, pick(b.rng, 64, 600)); break;
        }
        // Coded rounds are multiples of 6 and so even: PNG and noise get coded, while the GIFs,
        // made in odd rounds, do not.
        b.add(next(), 'b' | (i % 6 == 0 ? kFlagEnc : 0) | (i % 23 == 0 ? kFlagDel : 0), std::move(binary));
        if (i % 10 == 0) b.add(next(), 'z', makeOpaque(b.rng, 20));
    }
}

void buildLarge(Builder& b, long records, long payloadBytes) {
    // A pool of ready payloads keeps generation fast; sizes vary around the average.
    std::vector<Bytes> pictures;
    for (int i = 0; i < 24; ++i) {
        pictures.push_back(i % 3 == 0 ? makeGifPicture(40, 30, i)
                                      : encodeImage(drawScene(64 + i, 48, i), i % 3 == 1 ? "PNG" : "JPEG", 60));
    }
    std::uint32_t gid = 0x00100000;
    for (long i = 0; i < records; ++i) {
        gid += static_cast<std::uint32_t>(pick(b.rng, 1, 8));
        const int roll = pick(b.rng, 0, 99);
        // With 400 bytes asked for, sizes run from 200 to 600 and average 400. max() matters for a
        // request of 1, where 0 can come out.
        const int size = std::max(1, static_cast<int>(payloadBytes / 2 + pick(b.rng, 0, static_cast<int>(payloadBytes))));
        std::uint16_t flags;
        Bytes payload;
        if (roll < 35) {
            flags = 'a';
            payload = makeAtomStream(b.rng, static_cast<int>(i));
        } else if (roll < 55) {
            flags = 't';
            payload = makeText(b.rng);
        } else if (roll < 70) {
            flags = 'b';
            payload = (roll < 60) ? pictures[static_cast<std::size_t>(i % 24)] : makeOpaque(b.rng, size);
        } else if (roll < 82) {
            flags = 'p';
            payload = pictures[static_cast<std::size_t>(i % 24)];
        } else if (roll < 95) {
            flags = 'l';
            payload = makeList(b.rng);
        } else {
            flags = 'b';
            payload = makeOpaque(b.rng, size);
        }
        // Pad text-like payloads toward the requested average size.
        while (static_cast<int>(payload.size()) < size / 2 && flags != 'p' && flags != 'a') {
            // Stops at half of `size`. In pictures and atom streams the words would end up as
            // stray image data or atoms. The test compares `flags` with the bare type, so it has
            // to run before the flag bits below are set.
            const std::string more = " " + phrase(b.rng, 6);
            payload.insert(payload.end(), more.begin(), more.end());
        }
        // Rolls 3, 23, 43, 63 and 83 are coded and 7 and 57 deleted, which makes about 5% and 2%
        // of the records without another draw. Picture records, rolls 70 to 81, get neither.
        if (roll % 20 == 3) flags |= kFlagEnc;
        if (roll % 50 == 7) flags |= kFlagDel;
        b.add(gid, flags, std::move(payload));
    }
}

int usage() {
    std::fprintf(stderr,
                 "usage: tallowmere-samplegen OUT [--newer] [--records N] [--payload-bytes B] [--seed S]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QGuiApplication, which picks its platform plugin when constructed. A
    // platform set by the user is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // drawText() needs the application object for its fonts. The constructor also strips the
    // options Qt knows from argc and argv, so the parsing below must follow it.
    QGuiApplication app(argc, argv);
    if (argc < 2 || argv[1][0] == '-') return usage();
    std::string out = argv[1];
    long records = 0, payloadBytes = 400;
    std::uint32_t seed = 1997;
    bool newer = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Steps `i` past the value it reads. A missing value gives -1 and a word that is not a
        // number gives 0, so both make --payload-bytes fail the check below.
        auto value = [&]() -> long { return i + 1 < argc ? std::atol(argv[++i]) : -1; };
        if (arg == "--newer") newer = true;
        else if (arg == "--records") records = value();
        else if (arg == "--payload-bytes") payloadBytes = value();
        else if (arg == "--seed") seed = static_cast<std::uint32_t>(value());
        else return usage();
        if (records < 0 || payloadBytes < 1) return usage();
    }
    Builder b(seed);
    // --records wins over --newer when both are given.
    if (records > 0) buildLarge(b, records, payloadBytes);
    else if (newer) buildNewer(b);
    else buildSample(b);
    bool written;
    if (records == 0 && !newer) {
        // Three records whose offset fields disagree with where they stand, as in files that
        // were patched by hand: the reader reports them and the table marks them.
        Bytes image = serializeDatabase(b.db);
        // The file header takes 25 bytes and a record header 26, with the offset field in its last
        // four. If the first payload has 100 bytes, the second record starts at 25 + 26 + 100 =
        // 151 and its offset field at 173.
        std::uint64_t pos = 25;
        for (std::size_t i = 0; i < b.db.records.size(); ++i) {
            if (i == 5 || i == 77 || i == 300) std::memset(image.data() + pos + 22, 0, 4);
            pos += 26 + b.db.records[i].payload.size();
        }
        std::FILE* f = std::fopen(out.c_str(), "wb");
        written = f && std::fwrite(image.data(), 1, image.size(), f) == image.size();
        // `written` stands last so that the file is closed even after a short write. A failing
        // fclose() counts too, since buffered data may not be written out before then.
        written = f && (std::fclose(f) == 0) && written;
    } else {
        written = writeDatabaseFile(b.db, out);
    }
    if (!written) {
        std::fprintf(stderr, "tallowmere-samplegen: could not write %s\n", out.c_str());
        return 1;
    }
    std::printf("wrote %s (%zu records)\n", out.c_str(), b.db.records.size());
    return 0;
}
