import { RefreshCw } from "lucide-react";
import { useId, useRef, useState, type CSSProperties } from "react";
import { Dialog, DialogClose, DialogTitle } from "../dialog/Dialog";
import {
  areaName,
  barHeight,
  beijingClock,
  beijingDateTime,
  beijingToday,
  busiestHour,
  cityBarPercent,
  hourRange,
  previewAlign,
  rankLabel,
  type CityCount,
  type StatsAnswer,
  type StatsFilters,
} from "./statistics";
import { useStatistics } from "./useStatistics";
import "./statistics.css";

// The shared statistics panel: what all users reported about stock found,
// for one Beijing day or its last hour, with filters. Read-only; everything
// starts afresh each time it opens.
export function StatsPanel({ onClose }: { onClose: () => void }) {
  const cross = useRef<HTMLButtonElement>(null);
  const { filters, setFilter, refresh, answer, loading, error } = useStatistics();

  return (
    <Dialog
      layer="statistics"
      width={820}
      className="stats-dialog"
      onClose={onClose}
      closeOnEscape
      closeOnBackdrop
      initialFocus={cross}
    >
      <div className="stats-heading">
        <div>
          <p className="dialog-eyebrow">来自博客库存上报 · 北京时间</p>
          <DialogTitle>库存统计</DialogTitle>
        </div>
        <button type="button" className="stats-refresh" disabled={loading} onClick={refresh}>
          <RefreshCw size={14} aria-hidden="true" className={loading ? "spin" : undefined} />
          刷新
        </button>
        <DialogClose ref={cross} label="关闭库存统计" onClick={onClose} />
      </div>

      <Filters filters={filters} setFilter={setFilter} options={answer?.options} />

      <div className="stats-period" role="group" aria-label="统计时段">
        <button
          type="button"
          aria-pressed={filters.recent === ""}
          onClick={() => setFilter("recent", "")}
        >
          当日累计
        </button>
        <button
          type="button"
          aria-pressed={filters.recent !== ""}
          onClick={() => setFilter("recent", "1")}
        >
          最近 1 小时
        </button>
        {filters.city && (
          <button type="button" className="stats-city-chip" onClick={() => setFilter("city", "")}>
            {filters.city} ×
          </button>
        )}
      </div>

      {loading ? (
        <p className="stats-state" role="status">
          正在载入统计…
        </p>
      ) : error ? (
        <p className="stats-state stats-error" role="alert">
          {error}
        </p>
      ) : (
        answer && <AnswerView answer={answer} onCity={(city) => setFilter("city", city)} />
      )}
    </Dialog>
  );
}

const pickers: { key: keyof StatsFilters & keyof StatsAnswer["options"]; word: string }[] = [
  { key: "model", word: "型号" },
  { key: "area", word: "地区" },
  { key: "color", word: "颜色" },
  { key: "capacity", word: "容量" },
];

function Filters({
  filters,
  setFilter,
  options,
}: {
  filters: StatsFilters;
  setFilter: (key: keyof StatsFilters, value: string) => void;
  options: StatsAnswer["options"] | undefined;
}) {
  return (
    <div className="stats-filters">
      <label>
        <span>日期</span>
        <input
          type="date"
          aria-label="统计日期"
          value={filters.date}
          max={beijingToday()}
          onChange={(event) => {
            if (event.target.value) setFilter("date", event.target.value);
          }}
        />
      </label>
      {pickers.map(({ key, word }) => {
        const offered = options?.[key] ?? [];
        // A chosen value stays visible even when the latest answer (or a
        // failure) no longer offers it, so the picker never hides a filter
        // that is in force.
        const values =
          filters[key] && !offered.includes(filters[key]) ? [filters[key], ...offered] : offered;
        return (
          <label key={key}>
            <span>{word}</span>
            <select
              aria-label={`统计${word}`}
              value={filters[key]}
              onChange={(event) => setFilter(key, event.target.value)}
            >
              <option value="">全部{word}</option>
              {values.map((value) => (
                <option key={value} value={value}>
                  {key === "area" ? areaName(value) : value}
                </option>
              ))}
            </select>
          </label>
        );
      })}
    </div>
  );
}

const countingNote =
  "仅统计已上报的检测记录，同一分钟同地区、门店、SKU 去重。记录数不等于放货批次或库存数量，也不代表全国全部门店；历史记录不代表实时有货。";

function AnswerView({ answer, onCity }: { answer: StatsAnswer; onCity: (city: string) => void }) {
  return (
    <div className="stats-answer">
      <div className="stats-metrics">
        <div>
          <strong className="stats-figure">{answer.total}</strong>
          <span>条有货检测记录</span>
        </div>
        <div>
          <strong className="stats-figure small">{answer.city_count}</strong>
          <span>个城市有记录</span>
        </div>
        <p className="stats-peak">
          {answer.total !== 0 ? `${busiestHour(answer.hourly)} 点记录最多` : "所选范围暂无记录"}
        </p>
      </div>

      <HourChart answer={answer} />

      {answer.products.length > 0 && (
        <section>
          <h3 className="stats-section-title">
            检测到的机型 <span>型号 · 颜色 · 容量</span>
          </h3>
          <ul className="stats-products">
            {answer.products.map((p, i) => (
              <li key={i}>
                <strong>{p.model}</strong>
                <span>
                  {p.color} · {p.capacity}
                </span>
                <span className="stats-accent">{p.count} 条</span>
              </li>
            ))}
          </ul>
        </section>
      )}

      <section>
        <h3 className="stats-section-title">
          城市排行 <span>点击城市筛选统计</span>
        </h3>
        {answer.cities.length > 0 ? (
          <ol className="stats-cities">
            {answer.cities.map((city, i) => (
              <li key={`${city.area}:${city.city}:${i}`}>
                <CityRow
                  city={city}
                  rank={i}
                  firstCount={answer.cities[0].count}
                  onClick={() => onCity(city.city)}
                />
              </li>
            ))}
          </ol>
        ) : (
          <p className="stats-empty">暂无记录，可切换日期或筛选条件查看。</p>
        )}
      </section>

      <p className="stats-footnote">{countingNote}</p>
      <p className="stats-footnote">
        每 5 分钟自动刷新 · 最近数据：{beijingDateTime(answer.latest_at)}
      </p>
    </div>
  );
}

const previewPlacement: Record<ReturnType<typeof previewAlign>, CSSProperties> = {
  left: { left: 0 },
  center: { left: "50%", transform: "translateX(-50%)" },
  right: { right: 0 },
};

function HourChart({ answer }: { answer: StatsAnswer }) {
  const [active, setActive] = useState<number | null>(null);
  const previewId = useId();
  return (
    <div className="stats-chart" role="group" aria-label="每小时检测记录数量">
      {answer.hourly.map((n, h) => (
        <div key={h} className="stats-column">
          <button
            type="button"
            aria-label={`${h} 点至 ${h + 1} 点：${n} 条，查看预览`}
            aria-describedby={active === h ? previewId : undefined}
            onMouseEnter={() => setActive(h)}
            onMouseLeave={() => setActive((a) => (a === h ? null : a))}
            onFocus={() => setActive(h)}
            onBlur={() => setActive((a) => (a === h ? null : a))}
          >
            <span className="stats-bar" style={{ height: barHeight(n, answer.hourly) }} />
            <span className="stats-hour-label">{h % 4 === 0 ? `${h}时` : ""}</span>
          </button>
          {active === h && (
            <div
              id={previewId}
              role="tooltip"
              className="stats-preview"
              style={previewPlacement[previewAlign(h)]}
            >
              <strong>
                {hourRange(h)} · {n} 条
              </strong>
              {n !== 0 ? (
                answer.hourly_products[h].map((p, i) => (
                  <span key={i} className="stats-preview-line">
                    <b>{p.model}</b> {p.color} · {p.capacity} · {p.count} 条
                  </span>
                ))
              ) : (
                <span className="stats-preview-line">该小时暂无有货检测记录</span>
              )}
            </div>
          )}
        </div>
      ))}
    </div>
  );
}

function CityRow({
  city,
  rank,
  firstCount,
  onClick,
}: {
  city: CityCount;
  rank: number;
  firstCount: number;
  onClick: () => void;
}) {
  return (
    <button type="button" className="stats-city" onClick={onClick}>
      <span className="stats-rank">{rankLabel(rank)}</span>
      <span className="stats-city-middle">
        <strong>{city.city}</strong>
        <span className="stats-muted">
          {areaName(city.area)} · {city.stores} 家门店有记录
        </span>
        {city.products.map((p, i) => (
          <span key={i} className="stats-city-product">
            <b>
              {p.model} · {p.color} · {p.capacity}
            </b>{" "}
            {p.count} 条 · {p.stores.join("、")} · 最近 {beijingClock(p.last_at)}
          </span>
        ))}
        <span className="stats-city-track" aria-hidden="true">
          <span
            className="stats-city-fill"
            style={{ width: `${cityBarPercent(city.count, firstCount)}%` }}
          />
        </span>
      </span>
      <span className="stats-city-right">
        <strong>{city.count} 条</strong>
        <span className="stats-muted">最近 {beijingClock(city.last_at)}</span>
      </span>
    </button>
  );
}
