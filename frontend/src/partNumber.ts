// Apple part numbers as a person types them: 4 to 6 letters or digits, then
// the suffix of the sales area ("MK1F4LL/A" in the United States). The
// backend checks the same rules and has the last word; checking here answers
// at once, before anything is sent.

export const partNumberSuffixes: Record<string, string[]> = {
  cn: ["CH/A"],
  hk: ["ZA/A"],
  jp: ["J/A"],
  sg: ["ZP/A"],
  us: ["LL/A", "LS/A"],
  uk: ["B/A"],
  au: ["X/A"],
};

export type PartNumberCheck = { code: string } | { error: string };

const base = /^[A-Z0-9]{4,6}$/;
// Some area's part number: letters and digits, one or two letters, "/A".
const anyArea = /^[A-Z0-9]{4,6}[A-Z]{1,2}\/A$/;

// The suffixes of the area joined for a message: "LL/A 或 LS/A".
export function suffixText(area: string): string {
  return (partNumberSuffixes[area] ?? []).join(" 或 ");
}

// The code to send, or the message to show; `areaTitle` names the area.
export function checkPartNumber(area: string, areaTitle: string, text: string): PartNumberCheck {
  const code = text.trim().toUpperCase();
  if (code === "") return { error: "请输入型号代码" };
  const suffixes = partNumberSuffixes[area] ?? [];
  const own = suffixes.filter((suffix) => code.endsWith(suffix));
  if (own.some((suffix) => base.test(code.slice(0, code.length - suffix.length)))) {
    return { code };
  }
  if (own.length === 0 && anyArea.test(code)) {
    return {
      error: `型号代码 ${code} 不是${areaTitle}的型号：${areaTitle}的型号代码以 ${suffixText(area)} 结尾`,
    };
  }
  return {
    error: `型号代码格式不正确：应为 4 到 6 个字母或数字，后接${areaTitle}的后缀 ${suffixText(area)}`,
  };
}
