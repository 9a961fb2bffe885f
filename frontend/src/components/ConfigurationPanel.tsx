import { ChevronDown, Pause, Play, Plus, RefreshCw } from "lucide-react";
import { memo, useId } from "react";
import { unlockAudio } from "../audio";
import { callDesktop } from "../bridge";
import {
  areaOptions,
  capacities,
  capacityLabel,
  cities,
  colourLabel,
  colourOptions,
  models,
  provinces,
  selectCapacity,
  selectCity,
  selectModel,
  selectProvince,
  storesToAdd,
  type Option,
} from "../monitor/lists";
import type { DisabledControls } from "../monitor/rules";
import { addedMessage, phaseLine } from "../monitor/status";
import type { Page } from "../page";
import type { Selection } from "../selection";
import type { Catalog, Store } from "../types";
import { AddByPartNumber } from "./AddByPartNumber";
import "./monitor.css";

const textOptions = (values: string[]): Option[] =>
  values.map((value) => ({ value, label: value }));

// The left column: pick an area, a product and stores, add them as targets,
// and start or pause monitoring.
export function ConfigurationPanel({
  page,
  filter,
  disabled,
}: {
  page: Page;
  filter: Store[];
  disabled: DisabledControls;
}) {
  const { catalog, selection, setSelection, area, snapshot } = page;
  const spinning = page.catalogLoading || page.catalogRefreshing;

  const addTargets = () =>
    page.runAction(async () => {
      const added = await callDesktop<number>(
        "AddTargets",
        area,
        storesToAdd(selection, filter),
        selection.code,
      );
      page.showMessage(addedMessage(added));
    });

  const toggleMonitoring = () => {
    unlockAudio();
    const wasRunning = snapshot.running;
    void page.runAction(() => callDesktop(wasRunning ? "Pause" : "Start"));
  };

  return (
    <aside className="config-panel configuration" aria-labelledby="configuration-heading">
      <div className="panel-heading">
        <h2 id="configuration-heading">添加监控</h2>
        <button
          type="button"
          className="catalog-refresh"
          aria-label="更新产品和门店信息"
          title="从苹果官网增量更新产品和门店信息，保留已有监控"
          disabled={disabled.refresh}
          onClick={() => void page.runAction(page.refreshCatalog)}
        >
          <RefreshCw size={13} className={spinning ? "spin" : undefined} aria-hidden="true" />
          {page.catalogRefreshing ? "更新中" : "更新目录"}
        </button>
      </div>

      <div className="pickers">
        <ProductPickers
          catalog={catalog}
          area={area}
          selection={selection}
          disabled={disabled.pickers}
          setSelection={setSelection}
          loadCatalog={page.loadCatalog}
        />
        <AddByPartNumber page={page} storeNumbers={storesToAdd(selection, filter)} />
        <StorePickers
          catalog={catalog}
          selection={selection}
          filter={filter}
          disabled={disabled.pickers}
          setSelection={setSelection}
        />
      </div>

      <div className="panel-actions">
        <button
          type="button"
          className="add-targets"
          disabled={disabled.add}
          onClick={() => void addTargets()}
        >
          <Plus size={15} aria-hidden="true" />
          添加到监控列表
        </button>
        <button
          type="button"
          className={snapshot.running ? "monitor-toggle secondary" : "monitor-toggle primary"}
          disabled={disabled.toggle}
          onClick={toggleMonitoring}
        >
          <span className="toggle-main">
            {snapshot.running ? (
              <Pause size={16} aria-hidden="true" />
            ) : (
              <Play size={16} aria-hidden="true" />
            )}
            <strong>{snapshot.running ? "暂停监控" : "开始监控"}</strong>
          </span>
          {snapshot.running && (
            <span className="phase-line" title={snapshot.phase}>
              {/* Rendered on every clock tick and every snapshot. */}
              {phaseLine(snapshot.phase, snapshot.nextAt, Date.now())}
            </span>
          )}
        </button>
      </div>
    </aside>
  );
}

// The pickers depend on the catalogue and the selection only, so the clock's
// ticks (which redraw the countdown) do not render them. Area, model, size
// and colour come first; the part-number field stands under the colour.
const ProductPickers = memo(function ProductPickers({
  catalog,
  area,
  selection,
  disabled,
  setSelection,
  loadCatalog,
}: {
  catalog: Catalog;
  area: string;
  selection: Selection;
  disabled: boolean;
  setSelection: (selection: Selection) => void;
  loadCatalog: (area: string) => Promise<void>;
}) {
  return (
    <>
      <div className="picker-row">
        <Picker
          label="地区"
          value={area}
          options={areaOptions(catalog.areas)}
          disabled={disabled}
          onChange={(value) => void loadCatalog(value)}
        />
        <Picker
          label="型号"
          value={selection.model}
          options={textOptions(models(catalog.products))}
          disabled={disabled}
          onChange={(value) => setSelection(selectModel(catalog, selection, value))}
        />
      </div>
      <div className="picker-row">
        <Picker
          label={capacityLabel(selection.model)}
          value={selection.capacity}
          options={textOptions(capacities(catalog.products, selection.model))}
          disabled={disabled}
          onChange={(value) => setSelection(selectCapacity(catalog, selection, value))}
        />
        <Picker
          label={colourLabel(selection.model)}
          value={selection.code}
          options={colourOptions(catalog.products, selection.model, selection.capacity)}
          disabled={disabled}
          onChange={(code) => setSelection({ ...selection, code })}
        />
      </div>
    </>
  );
});

// Province, city and store.
const StorePickers = memo(function StorePickers({
  catalog,
  selection,
  filter,
  disabled,
  setSelection,
}: {
  catalog: Catalog;
  selection: Selection;
  filter: Store[];
  disabled: boolean;
  setSelection: (selection: Selection) => void;
}) {
  return (
    <>
      <div className="picker-row">
        <Picker
          label="省份 / 州"
          value={selection.province}
          options={[{ value: "", label: "全部省份" }, ...textOptions(provinces(catalog.stores))]}
          disabled={disabled}
          onChange={(value) => setSelection(selectProvince(selection, value))}
        />
        <Picker
          label="城市"
          value={selection.city}
          options={[
            { value: "", label: "全部城市" },
            ...textOptions(cities(catalog.stores, selection.province)),
          ]}
          disabled={disabled}
          onChange={(value) => setSelection(selectCity(selection, value))}
        />
      </div>
      <div className="picker-row single">
        <Picker
          label="零售店"
          value={selection.storeNumber}
          options={[
            { value: "", label: `全部门店 · ${filter.length}` },
            ...filter.map((s) => ({ value: s.StoreNumber, label: s.CityStoreName })),
          ]}
          disabled={disabled}
          onChange={(storeNumber) => setSelection({ ...selection, storeNumber })}
        />
      </div>
    </>
  );
});

// A labelled drop-down; the label is tied to the select, so assistive
// technology (and tests) find it by its label text.
function Picker(props: {
  label: string;
  value: string;
  options: Option[];
  disabled: boolean;
  onChange: (value: string) => void;
}) {
  const id = useId();
  return (
    <div className="picker">
      <label htmlFor={id}>{props.label}</label>
      <div className="select-box">
        <select
          id={id}
          value={props.value}
          disabled={props.disabled}
          onChange={(event) => props.onChange(event.target.value)}
        >
          {props.options.map((option, index) => (
            // Colour options may repeat a code's label; the index keeps keys apart.
            <option key={`${index}:${option.value}`} value={option.value}>
              {option.label}
            </option>
          ))}
        </select>
        <ChevronDown size={14} className="select-chevron" aria-hidden="true" />
      </div>
    </div>
  );
}
