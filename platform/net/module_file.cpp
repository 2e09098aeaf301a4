// Opening a module file and checking its ELF structure against the file's real size.
#include "platform/net/module_file.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace platform {
namespace {

// Opens a module file and checks its ELF headers and tables against the size that fstat reports,
// before anything is loaded from it. openModuleFile owns the descriptor while moduleFileProblem
// examines it, and passes it on only if no problem was found. The checks build on one another: the
// header is verified before its offsets and counts are used, and a range is compared with the file
// size before it is read. A problem travels as text, with an empty string meaning none.
constexpr bool kWide = sizeof(void*) == 8;
using Ehdr = std::conditional_t<kWide, Elf64_Ehdr, Elf32_Ehdr>;
using Phdr = std::conditional_t<kWide, Elf64_Phdr, Elf32_Phdr>;
using Shdr = std::conditional_t<kWide, Elf64_Shdr, Elf32_Shdr>;
constexpr unsigned char kClass = kWide ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

#if defined(__x86_64__)
constexpr unsigned kMachine = EM_X86_64;
#elif defined(__i386__)
constexpr unsigned kMachine = EM_386;
#elif defined(__aarch64__)
constexpr unsigned kMachine = EM_AARCH64;
#elif defined(__arm__)
constexpr unsigned kMachine = EM_ARM;
#elif defined(__riscv)
constexpr unsigned kMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr unsigned kMachine = EM_PPC64;
#elif defined(__powerpc__)
constexpr unsigned kMachine = EM_PPC;
#elif defined(__s390__)
constexpr unsigned kMachine = EM_S390;
#elif defined(__mips__)
constexpr unsigned kMachine = EM_MIPS;
#elif defined(__loongarch__)
constexpr unsigned kMachine = EM_LOONGARCH;
#else
#error "the ELF machine of this architecture is not known here"
#endif

// Reads exactly size bytes at offset; false on a short read or an error.
bool readAt(int fd, void* buffer, std::size_t size, std::uint64_t offset)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        // pread leaves the descriptor's file position alone. It may return less than asked, so the
        // loop goes on from what is done; 0 means the file ended early.
        const ssize_t n = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Whether [offset, offset + count * entry) lies inside a file of size bytes, without overflow.
bool covers(std::uint64_t size, std::uint64_t offset, std::uint64_t count, std::uint64_t entry)
{
    // Tested first so that size - offset below cannot wrap around.
    if (offset > size)
        return false;
    // Dividing avoids the overflow that count * entry could have. With size 100, offset 90 and
    // entry 4, (100 - 90) / 4 = 2 entries fit, so a count of 3 fails.
    if (entry != 0 && count > (size - offset) / entry)
        return false;
    return true;
}

std::string headerProblem(const Ehdr& header)
{
    // The magic, class and byte order come first, because the wider fields after them can be read
    // properly only in this machine's layout.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return "not an ELF object";
    if (header.e_ident[EI_CLASS] != kClass)
        return "an ELF object of the other word size";
    if (header.e_ident[EI_DATA] != kData)
        return "an ELF object of the other byte order";
    if (header.e_ident[EI_VERSION] != EV_CURRENT || header.e_version != EV_CURRENT)
        return "an ELF object of an unknown version";
    if (header.e_machine != kMachine)
        return "an ELF object for another architecture";
    if (header.e_type != ET_DYN)
        return "not a shared object";
    if (header.e_ehsize < sizeof(Ehdr))
        return "an ELF header shorter than its kind";
    // The entry size must match exactly, as the table is later read straight into an array of
    // Phdr. PN_XNUM marks a count kept elsewhere, which is not followed here.
    if (header.e_phentsize != sizeof(Phdr) || header.e_phnum == 0 || header.e_phnum == PN_XNUM)
        return "no usable program header table";
    return {};
}

}  // namespace

std::string moduleFileProblem(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::string("cannot examine the file: ") + std::strerror(errno);
    // Only for a regular file is st_size the length of the content that the range checks need.
    if (!S_ISREG(status.st_mode))
        return "not a regular file";
    const auto size = static_cast<std::uint64_t>(status.st_size);

    Ehdr header{};
    if (size < sizeof header || !readAt(fd, &header, sizeof header, 0))
        return "cut short inside its ELF header";
    if (std::string problem = headerProblem(header); !problem.empty())
        return problem;

    if (!covers(size, header.e_phoff, header.e_phnum, sizeof(Phdr)))
        return "cut short inside its program header table";
    // The count is at most 65534 here and the table is known to lie inside the file, so a damaged
    // header cannot ask for a huge allocation.
    std::vector<Phdr> segments(header.e_phnum);
    if (!readAt(fd, segments.data(), segments.size() * sizeof(Phdr), header.e_phoff))
        return "cannot read its program header table";
    bool loadable = false;
    for (const Phdr& segment : segments) {
        // The loader maps each PT_LOAD's file bytes; a page of them past the end faults when touched.
        if (!covers(size, segment.p_offset, 1, segment.p_filesz))
            return segment.p_type == PT_LOAD ? "cut short inside a loadable segment" : "cut short inside a segment";
        loadable = loadable || segment.p_type == PT_LOAD;
    }
    if (!loadable)
        return "no loadable segment";

    // Offset 0 means that there is no section header table, which is acceptable since loading goes
    // by the segments.
    if (header.e_shoff != 0) {
        if (header.e_shentsize != sizeof(Shdr))
            return "no usable section header table";
        std::uint64_t sections = header.e_shnum;
        if (sections == 0) {
            // More sections than the header can count: the first entry holds the count.
            Shdr first{};
            if (!covers(size, header.e_shoff, 1, sizeof first) || !readAt(fd, &first, sizeof first, header.e_shoff))
                return "cut short inside its section header table";
            sections = first.sh_size;
        }
        if (!covers(size, header.e_shoff, sections, sizeof(Shdr)))
            return "cut short inside its section header table";
    }
    return {};
}

OpenedModule openModuleFile(const std::string& path)
{
    OpenedModule result;
    // O_NONBLOCK: a FIFO planted at the path must not hang the program in open().
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        result.missing = errno == ENOENT;
        result.problem = std::string("cannot open: ") + std::strerror(errno);
        return result;
    }
    UniqueFd file(fd);
    result.problem = moduleFileProblem(file.get());
    if (result.problem.empty())
        result.file = std::move(file);
    return result;
}

}  // namespace platform
