// The statistics panel's pure parts: the filter record, reading the
// service's answer, Beijing dates and times, and the chart's geometry.

// Every date and time in the panel is Beijing time, whatever the computer's
// own time zone.
export const beijingZone = "Asia/Shanghai";

export interface StatsFilters {
  date: string;
  area: string;
  model: string;
  capacity: string;
  color: string;
  city: string;
  recent: string; // "1" for the last hour, "" for the whole day
}

export interface ProductCount {
  model: string;
  color: string;
  capacity: string;
  count: number;
}

export interface CityProduct extends ProductCount {
  stores: string[];
  last_at: string;
}

export interface CityCount {
  area: string;
  city: string;
  stores: number;
  count: number;
  last_at: string;
  products: CityProduct[];
}

export interface StatsOptions {
  model: string[];
  area: string[];
  color: string[];
  capacity: string[];
}

export interface StatsAnswer {
  total: number;
  city_count: number;
  hourly: number[]; // 24 values, hour 0 first
  hourly_products: ProductCount[][]; // 24 lists
  products: ProductCount[];
  cities: CityCount[];
  latest_at: string;
  options: StatsOptions;
}

export const areaNames: Record<string, string> = {
  cn: "中国大陆",
  hk: "香港",
  jp: "日本",
  sg: "新加坡",
  us: "美国",
  uk: "英国",
  au: "澳大利亚",
};

export function areaName(code: string): string {
  return Object.hasOwn(areaNames, code) ? areaNames[code] : code;
}

// Today's date in Beijing as YYYY-MM-DD.
export function beijingToday(now: Date = new Date()): string {
  const parts = new Intl.DateTimeFormat("en-US", {
    timeZone: beijingZone,
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
  }).formatToParts(now);
  const part = (type: string) => parts.find((p) => p.type === type)?.value ?? "";
  return `${part("year")}-${part("month")}-${part("day")}`;
}

export function defaultFilters(): StatsFilters {
  return {
    date: beijingToday(),
    area: "",
    model: "",
    capacity: "",
    color: "",
    city: "",
    recent: "",
  };
}

// Setting any filter but the city also clears the city; a city click leaves
// the others as they are. The same record comes back when nothing changes.
export function withFilter(
  filters: StatsFilters,
  key: keyof StatsFilters,
  value: string,
): StatsFilters {
  const next =
    key === "city" ? { ...filters, city: value } : { ...filters, [key]: value, city: "" };
  const same = (Object.keys(next) as (keyof StatsFilters)[]).every((k) => next[k] === filters[k]);
  return same ? filters : next;
}

const clockFormat = new Intl.DateTimeFormat("zh-CN", {
  timeZone: beijingZone,
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
});
const dateTimeFormat = new Intl.DateTimeFormat("zh-CN", {
  timeZone: beijingZone,
  year: "numeric",
  month: "2-digit",
  day: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
});

function parsed(text: string): Date | null {
  if (!text) return null;
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? null : date;
}

// The Beijing clock time of a date-time text ("10:03"); "—" when unreadable.
export function beijingClock(text: string): string {
  const date = parsed(text);
  return date ? clockFormat.format(date) : "—";
}

// The Beijing date and time of a date-time text; "暂无" when empty or unreadable.
export function beijingDateTime(text: string): string {
  const date = parsed(text);
  return date ? dateTimeFormat.format(date) : "暂无";
}

// The hour with the most records, the earlier on a tie.
export function busiestHour(hourly: number[]): number {
  let best = 0;
  hourly.forEach((n, h) => {
    if (n > hourly[best]) best = h;
  });
  return best;
}

export const barAreaPx = 88;

// A bar's height in px: its share of the largest hour (never dividing by 0),
// at least 1 px so an empty hour still shows where it is.
export function barHeight(n: number, hourly: number[]): number {
  const largest = Math.max(1, ...hourly);
  return Math.max(1, (n / largest) * barAreaPx);
}

// The preview opens towards the chart's inside: from the left edge for the
// first four hours, from the right edge for the last four, centred between.
export type PreviewAlign = "left" | "center" | "right";
export function previewAlign(hour: number): PreviewAlign {
  if (hour <= 3) return "left";
  if (hour >= 20) return "right";
  return "center";
}

const twoDigits = (n: number) => String(n).padStart(2, "0");

// "09:00–10:00"; the last hour ends at 24:00.
export function hourRange(hour: number): string {
  return `${twoDigits(hour)}:00–${twoDigits(hour + 1)}:00`;
}

export function rankLabel(index: number): string {
  return twoDigits(index + 1);
}

// A city's bar as a share of the first (largest) city, in percent.
export function cityBarPercent(count: number, firstCount: number): number {
  if (firstCount <= 0) return 0;
  return Math.min(100, Math.max(0, (count / firstCount) * 100));
}

// ---- Reading the answer ----
// The service is outside the program: whatever it sends, the panel reads
// only what it expects and never trips over a missing or odd member.

type Loose = Record<string, unknown>;

const isObject = (value: unknown): value is Loose =>
  typeof value === "object" && value !== null && !Array.isArray(value);
const num = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);
const str = (value: unknown) => (typeof value === "string" ? value : "");
const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);
const texts = (value: unknown) => list(value).filter((v): v is string => typeof v === "string");

function productCount(value: unknown): ProductCount {
  const o = isObject(value) ? value : {};
  return {
    model: str(o.model),
    color: str(o.color),
    capacity: str(o.capacity),
    count: num(o.count),
  };
}

function cityCount(value: unknown): CityCount {
  const o = isObject(value) ? value : {};
  return {
    area: str(o.area),
    city: str(o.city),
    stores: num(o.stores),
    count: num(o.count),
    last_at: str(o.last_at),
    products: list(o.products).map((p) => ({
      ...productCount(p),
      stores: isObject(p) ? texts(p.stores) : [],
      last_at: isObject(p) ? str(p.last_at) : "",
    })),
  };
}

// The answer as the panel shows it, or null when its required parts (the
// hour list and the city list) are missing.
export function readAnswer(value: unknown): StatsAnswer | null {
  if (!isObject(value) || !Array.isArray(value.hourly) || !Array.isArray(value.cities)) return null;
  const hours = Array.from({ length: 24 }, (_, h) => h);
  const options = isObject(value.options) ? value.options : {};
  return {
    total: num(value.total),
    city_count: num(value.city_count),
    hourly: hours.map((h) => num((value.hourly as unknown[])[h])),
    hourly_products: hours.map((h) => list(list(value.hourly_products)[h]).map(productCount)),
    products: list(value.products).map(productCount),
    cities: value.cities.map(cityCount),
    latest_at: str(value.latest_at),
    options: {
      model: texts(options.model),
      area: texts(options.area),
      color: texts(options.color),
      capacity: texts(options.capacity),
    },
  };
}
